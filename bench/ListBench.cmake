# The number list's statistics and element-wise operations on a long list.
# Included from bench/CMakeLists.txt.
find_package(benchmark REQUIRED)
if(NOT TARGET list_bench)
  add_executable(list_bench ${CMAKE_CURRENT_LIST_DIR}/list_bench.cpp)
  target_link_libraries(list_bench PRIVATE TallyoCore benchmark::benchmark)
endif()
