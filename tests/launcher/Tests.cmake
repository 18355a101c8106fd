# Included from tests/CMakeLists.txt: the launcher's item model and menu builder (no widgets).
suite_engine_test_area(launcher_model_tests launcher/model LauncherModel Qt6::Test)

# The windows and programs: Wimble Config, the tray launcher, Ascender (with a fake pkexec).
suite_test_area(launcher_tests launcher/ui WimbleConfigUi WimbleTrayUi AscenderCore)
target_include_directories(launcher_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/launcher/model)
add_dependencies(launcher_tests ascender-open)
target_link_libraries(launcher_tests PRIVATE Qt6::WidgetsPrivate)
target_compile_definitions(launcher_tests PRIVATE
  ASCENDER_HELPER="$<TARGET_FILE:ascender-open>")

# WimbleDockling loaded as dockhost loads it, beside the tray launcher.
if(TARGET WimbleDockling)
  suite_test_area(launcher_dockling_tests launcher/dockling WimbleTrayUi DockHostCore)
  target_include_directories(launcher_dockling_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/launcher/model
                                                             ${CMAKE_CURRENT_SOURCE_DIR}/launcher/ui)
  add_dependencies(launcher_dockling_tests WimbleDockling dockhost TestDockling)
  target_compile_definitions(launcher_dockling_tests PRIVATE
    WIMBLE_DOCKLING="${SUITE_PRODUCTS_DIR}/WimbleDockling.dockling"
    DOCKHOST_EXECUTABLE="${SUITE_PRODUCTS_DIR}/dockhost.app/Contents/Linux/dockhost"
    TEST_DOCKLING="${TEST_DOCKLINGS_DIR}/TestDockling.dockling")
endif()

# Starts as Wimble - The Menu does up to its alert, with and without the start's warm-up.
add_executable(tray_alert_probe ${CMAKE_CURRENT_SOURCE_DIR}/launcher/TrayAlertProbe/TrayAlertProbe.cpp)
target_link_libraries(tray_alert_probe PRIVATE WimbleTrayUi Qt6::Test)
add_dependencies(launcher_tests tray_alert_probe WimbleMenu)
target_include_directories(launcher_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/programs)
target_compile_definitions(launcher_tests PRIVATE TRAY_ALERT_PROBE="$<TARGET_FILE:tray_alert_probe>"
  WIMBLE_MENU="$<TARGET_FILE:WimbleMenu>")
