# Included from tests/CMakeLists.txt: the dock tests and the skin bundle built only for them.
include(PluginBundle)

suite_test_area(dock_tests dock KavelDockCore)
# The test program is the host of the test skin, as KavelDock is of the real ones.
set_target_properties(dock_tests PROPERTIES ENABLE_EXPORTS ON)

add_library(dock_test_skin MODULE ${CMAKE_CURRENT_SOURCE_DIR}/dock/TestSkin/TestSkin.cpp)
target_include_directories(dock_test_skin PRIVATE ${CMAKE_SOURCE_DIR}/dock/sdk ${CMAKE_CURRENT_SOURCE_DIR}/dock)
target_link_libraries(dock_test_skin PRIVATE PlatformUi PlatformCore Qt6::Widgets)
set(dock_test_bundles ${CMAKE_BINARY_DIR}/tests/bundles)
suite_plugin_bundle(dock_test_skin NAME TestSkin EXTENSION klskin PRINCIPAL_CLASS TestSkinController
                    OUTPUT_DIRECTORY ${dock_test_bundles})
add_dependencies(dock_tests dock_test_skin)
target_compile_definitions(dock_tests PRIVATE DOCK_TEST_SKIN_BUNDLE="${dock_test_bundles}/TestSkin.klskin")

# The real tab-view and skin plug-ins, loaded the way KavelDock loads them. The test program is
# laid out as an application bundle whose PlugIns and Resources are KavelDock's own, so the skins
# find Flinger and the strings and images where the application keeps them.
suite_test_area(dock_views_tests dock/views KavelDockCore)
set(dock_views_host ${CMAKE_BINARY_DIR}/tests/DockViewsHost.app/Contents)
set_target_properties(dock_views_tests PROPERTIES ENABLE_EXPORTS ON RUNTIME_OUTPUT_DIRECTORY ${dock_views_host}/Linux)
target_include_directories(dock_views_tests PRIVATE ${CMAKE_SOURCE_DIR}/dock/views ${CMAKE_SOURCE_DIR}/dock/views/launcher
                                                    ${CMAKE_SOURCE_DIR}/dock/skins/core
                                                    ${CMAKE_SOURCE_DIR}/dock/skins/metal
                                                    ${CMAKE_SOURCE_DIR}/dock/skins/standard
                                                    ${CMAKE_SOURCE_DIR}/dock/skins/quillon
                                                    ${CMAKE_SOURCE_DIR}/dock/skins/drawers
                                                    ${CMAKE_SOURCE_DIR}/dock/skins/minidock
                                                    ${CMAKE_SOURCE_DIR}/dock/skins/drawerskin
                                                    ${CMAKE_CURRENT_SOURCE_DIR}/dock)
file(MAKE_DIRECTORY ${dock_views_host})
file(CREATE_LINK ${SUITE_PRODUCTS_DIR}/KavelDock.app/Contents/PlugIns ${dock_views_host}/PlugIns SYMBOLIC)
file(CREATE_LINK ${SUITE_PRODUCTS_DIR}/KavelDock.app/Contents/Resources ${dock_views_host}/Resources SYMBOLIC)
# The skin core is linked too, for skins made by the tests themselves (the real skins carry their own copy).
target_link_libraries(dock_views_tests PRIVATE KavelSkinCore)
# The offscreen screen sized as a small display is, through the platform's own interface.
target_link_libraries(dock_views_tests PRIVATE Qt6::GuiPrivate)
if(SUITE_FUZZ)
  # The skins' classes are known here by their headers only; their type information stays in the
  # plug-ins, where the sanitizer's vptr check cannot reach it from this program.
  target_compile_options(dock_views_tests PRIVATE -fno-sanitize=vptr)
endif()
add_dependencies(dock_views_tests Flinger KLStandard Quillon KLMiniDock KLDrawer Nocturne Saffra Carmine Azurel Ferrule)
# The quote store's file functions, for checking what the quotation skin wrote.
target_link_libraries(dock_views_tests PRIVATE QuillonQuotes KLDrawerGeometry)
# The view's rules and the metal panels' arithmetic, tested on their own.
target_link_libraries(dock_views_tests PRIVATE FlingerRules KavelMetalPlacement)
# Screen changes are made as the display's would come, through Qt's window-system interface.
target_link_libraries(dock_views_tests PRIVATE Qt6::GuiPrivate)
# Where every test program is looked for; the link keeps the bundle as the program's home.
add_custom_command(TARGET dock_views_tests POST_BUILD
                   COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:dock_views_tests>
                           ${CMAKE_BINARY_DIR}/bin/dock_views_tests)
add_dependencies(dock_tests KavelDock)

# The skins' engines: quote store, balloon timeline, drawer and strip arithmetic.
suite_engine_test_area(dock_skins_engine_tests dock/skins QuillonQuotes KLDrawerGeometry)

# Starts as KavelDock does up to its skin chooser, with and without the start's warm-up. It hosts
# the real skins, as KavelDock does.
add_executable(kavel_chooser_probe ${CMAKE_CURRENT_SOURCE_DIR}/dock/ChooserStartProbe/ChooserStartProbe.cpp)
target_link_libraries(kavel_chooser_probe PRIVATE KavelDockCore Qt6::Test)
set_target_properties(kavel_chooser_probe PROPERTIES ENABLE_EXPORTS ON)
add_dependencies(dock_tests kavel_chooser_probe)
target_include_directories(dock_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/programs)
target_compile_definitions(dock_tests PRIVATE KAVEL_CHOOSER_PROBE="$<TARGET_FILE:kavel_chooser_probe>"
  KAVEL_PLUGINS="${SUITE_PRODUCTS_DIR}/KavelDock.app/Contents/PlugIns"
  KAVEL_RESOURCES="${CMAKE_SOURCE_DIR}/dock/app/Resources")
