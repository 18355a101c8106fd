# Lays an executable out as a bundle folder:
#   <products>/<NAME>.app/Contents/{Info.plist, Linux/<exe>, Resources/...}
# suite_app_bundle(<target> NAME <bundle name> IDENTIFIER <id> [RESOURCES files...])
function(suite_app_bundle target)
  cmake_parse_arguments(B "" "NAME;IDENTIFIER;VERSION" "RESOURCES" ${ARGN})
  if(NOT B_VERSION)
    set(B_VERSION 1.0)
  endif()
  set(contents ${SUITE_PRODUCTS_DIR}/${B_NAME}.app/Contents)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${B_NAME}
    RUNTIME_OUTPUT_DIRECTORY ${contents}/Linux
    BUILD_RPATH "\$ORIGIN/../../../../lib"
    ENABLE_EXPORTS ON)
  # Most of the dynamic loader's symbol look-ups at start are for the C and C++ runtimes and Qt, made
  # by Qt and its plug-ins; the loader searches a program's libraries in the order they are named,
  # so those come first instead of behind our own.
  target_link_options(${target} PRIVATE "LINKER:--no-as-needed" -l:libc.so.6 -l:libstdc++.so.6
                      $<TARGET_LINKER_FILE:Qt6::Core> $<TARGET_LINKER_FILE:Qt6::Gui>
                      $<TARGET_LINKER_FILE:Qt6::Widgets> "LINKER:--as-needed")
  set(BUNDLE_NAME ${B_NAME})
  set(BUNDLE_EXECUTABLE ${B_NAME})
  set(BUNDLE_IDENTIFIER ${B_IDENTIFIER})
  set(BUNDLE_VERSION ${B_VERSION})
  set(BUNDLE_PACKAGE_TYPE APPL)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/Info.plist.in ${contents}/Info.plist @ONLY)
  suite_bundle_resources(${contents} ${B_RESOURCES})
endfunction()

# Copies resource files into <contents>/Resources (made even when there are none).
function(suite_bundle_resources contents)
  file(MAKE_DIRECTORY ${contents}/Resources)
  foreach(res IN LISTS ARGN)
    get_filename_component(res_name ${res} NAME)
    configure_file(${res} ${contents}/Resources/${res_name} COPYONLY)
  endforeach()
endfunction()
