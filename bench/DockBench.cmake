# Writing and reading a dock document of 50 tabs x 200 items. Included from bench/CMakeLists.txt.
find_package(benchmark REQUIRED)
if(NOT TARGET dock_archive_bench AND TARGET KavelDockCore)
  add_executable(dock_archive_bench ${CMAKE_CURRENT_LIST_DIR}/dock_archive_bench.cpp)
  target_link_libraries(dock_archive_bench PRIVATE KavelDockCore benchmark::benchmark)
endif()
