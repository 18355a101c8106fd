# Included from tests/CMakeLists.txt: Diskwright's engine and tool tests, and the UDIF reader's fuzz target.
set(diskwright_test_libs DiskImageCore)
if(TARGET DiskwrightEngine)
  list(APPEND diskwright_test_libs DiskwrightEngine)
endif()
if(TARGET DiskwrightUi)
  list(APPEND diskwright_test_libs DiskwrightUi)
endif()
suite_test_area(diskwright_tests diskwright ${diskwright_test_libs})
add_dependencies(diskwright_tests diskimage)
target_compile_definitions(diskwright_tests PRIVATE
  DISKIMAGE_TOOL="$<TARGET_FILE:diskimage>")
# The UDIF reader's fuzz target is in tests/fuzz/Fuzz.cmake.
