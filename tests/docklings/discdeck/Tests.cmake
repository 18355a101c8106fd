# Discdeck: its engine, its dockling object and LookupPrefs, against a CDDB server of the tests.
suite_test_area(discdeck_tests docklings/discdeck DiscdeckCore LookupPrefsCore DockHostCore)
add_dependencies(discdeck_tests Discdeck)
target_compile_definitions(discdeck_tests PRIVATE
  DISCDECK_BUNDLE="${SUITE_PRODUCTS_DIR}/Discdeck.dockling"
  DOCKHOST_EXECUTABLE="${SUITE_PRODUCTS_DIR}/dockhost.app/Contents/Linux/dockhost")
