# Included from tests/CMakeLists.txt: the slideshow engine (no windows) and the window.
suite_engine_test_area(pictavo_model_tests pictavo/model PictavoModel Qt6::Test)
target_include_directories(pictavo_model_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/pictavo/support)

suite_test_area(pictavo_tests pictavo/ui PictavoUi)
target_include_directories(pictavo_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/pictavo/support)
