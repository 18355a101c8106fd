# Included from tests/CMakeLists.txt: checks that read the suite's own source as text.
suite_engine_test_area(source_rules_tests sources)
target_compile_definitions(source_rules_tests PRIVATE SUITE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
