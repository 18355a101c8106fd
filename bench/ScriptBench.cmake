# The script interpreter's statements per second. Included from bench/CMakeLists.txt.
find_package(benchmark REQUIRED)
if(NOT TARGET script_bench)
  add_executable(script_bench ${CMAKE_CURRENT_LIST_DIR}/script_bench.cpp)
  target_link_libraries(script_bench PRIVATE TallyoCore benchmark::benchmark)
endif()
