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

# The UDIF reader of verify and attach: cmake -DSUITE_FUZZ=ON with clang (CXX=clang++).
if(SUITE_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(udif_reader_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/diskwright/fuzz/UdifReaderFuzz.cpp
                 ${CMAKE_SOURCE_DIR}/diskwright/image/Udif.cpp)
  target_include_directories(udif_reader_fuzz PRIVATE ${CMAKE_SOURCE_DIR}/diskwright/image)
  target_link_libraries(udif_reader_fuzz PRIVATE PlatformCore Qt6::Core ZLIB::ZLIB)
  target_compile_options(udif_reader_fuzz PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(udif_reader_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
endif()
