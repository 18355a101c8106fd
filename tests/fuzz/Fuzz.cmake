# The libFuzzer targets, built only with -DSUITE_FUZZ=ON (clang). Each is one entry file linked
# against the suite's own libraries, which that option builds with the same sanitizers, so no code
# is compiled twice into one program. Run one with, e.g.:
#   build-fuzz/bin/property_list_fuzz -max_total_time=300 -rss_limit_mb=4096 corpus/
function(suite_fuzz_target name source)
  add_executable(${name} ${CMAKE_SOURCE_DIR}/tests/${source})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  target_link_libraries(${name} PRIVATE ${ARGN} Qt6::Widgets)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()

suite_fuzz_target(property_list_fuzz platform/core/fuzz/PropertyListFuzz.cpp PlatformCore)
if(TARGET TallyoCore)
  suite_fuzz_target(table_fuzz calculator/fuzz/TableFuzz.cpp TallyoCore)
endif()
if(TARGET PlatformCarbon)
  suite_fuzz_target(interface_file_fuzz platform/carbon/fuzz/InterfaceFileFuzz.cpp PlatformCarbon)
endif()
if(TARGET PlatformDock)
  suite_fuzz_target(menu_description_fuzz platform/dock/fuzz/MenuDescriptionFuzz.cpp PlatformDock)
endif()
if(TARGET KavelDockCore)
  suite_fuzz_target(dock_archive_fuzz dock/fuzz/DockArchiveFuzz.cpp KavelDockCore)
  suite_fuzz_target(button_template_fuzz dock/fuzz/ButtonTemplateFuzz.cpp KavelDockCore)
  suite_fuzz_target(dock_document_fuzz dock/fuzz/DockDocumentFuzz.cpp KavelDockCore)
  target_sources(dock_document_fuzz PRIVATE ${CMAKE_SOURCE_DIR}/tests/dock/DockTestSupport.cpp)
  target_include_directories(dock_document_fuzz PRIVATE ${CMAKE_SOURCE_DIR}/tests/dock)
  # The support file names the test skin; the document target never loads it.
  target_compile_definitions(dock_document_fuzz PRIVATE DOCK_TEST_SKIN_BUNDLE="/nonexistent")
endif()
if(TARGET DiskImageCore)
  suite_fuzz_target(udif_reader_fuzz diskwright/fuzz/UdifReaderFuzz.cpp DiskImageCore)
  target_include_directories(udif_reader_fuzz PRIVATE ${CMAKE_SOURCE_DIR}/diskwright/image)
endif()
