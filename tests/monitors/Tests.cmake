# Included from tests/CMakeLists.txt: the monitor tests and the module bundles built only for them.
include(PluginBundle)

suite_test_area(monitors_tests monitors MonitorHostUi)
set(monitor_test_bundles ${CMAKE_BINARY_DIR}/tests/monitor-bundles)

# A module that fills its image with one colour, and one whose principal class is no module.
add_library(monitors_test_graph MODULE ${CMAKE_CURRENT_SOURCE_DIR}/monitors/TestModule/TestGraph.cpp)
target_link_libraries(monitors_test_graph PRIVATE MonitorModel PlatformUi PlatformCore Qt6::Widgets)
suite_plugin_bundle(monitors_test_graph NAME TestGraph EXTENSION module PRINCIPAL_CLASS TestGraph
                    OUTPUT_DIRECTORY ${monitor_test_bundles})
add_library(monitors_test_broken MODULE ${CMAKE_CURRENT_SOURCE_DIR}/monitors/TestModule/TestGraph.cpp)
target_link_libraries(monitors_test_broken PRIVATE MonitorModel PlatformUi PlatformCore Qt6::Widgets)
suite_plugin_bundle(monitors_test_broken NAME Broken EXTENSION module PRINCIPAL_CLASS NotAModule
                    OUTPUT_DIRECTORY ${monitor_test_bundles})

add_dependencies(monitors_tests monitors_test_graph monitors_test_broken Vuzazirizor Wirewatch wirewatch-host)
target_compile_definitions(monitors_tests PRIVATE
  MONITOR_TEST_BUNDLES="${monitor_test_bundles}"
  VUZAZIRIZOR_BUNDLE="${SUITE_PRODUCTS_DIR}/Heatbay.app/Contents/PlugIns/Vuzazirizor.Heatbay"
  WIREWATCH_BUNDLE="${SUITE_PRODUCTS_DIR}/Wirewatch.netmodule"
  WIREWATCH_HOST="$<TARGET_FILE:wirewatch-host>")
