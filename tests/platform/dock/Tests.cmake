suite_test_area(platform_dock_tests platform/dock DockHostCore PlatformDock)
add_dependencies(platform_dock_tests TestDockling TestDocklingTwin dockhost)
target_compile_definitions(platform_dock_tests PRIVATE TEST_DOCKLINGS_DIR="${CMAKE_BINARY_DIR}/tests/docklings"
  DOCKHOST_EXECUTABLE="${SUITE_PRODUCTS_DIR}/dockhost.app/Contents/Linux/dockhost")
