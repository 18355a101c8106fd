# Lays a MODULE library out as a plug-in bundle folder:
#   <dir>/<NAME>.<EXTENSION>/Contents/{Info.plist, Linux/<NAME>, Resources/...}
# suite_plugin_bundle(<target> NAME <name> EXTENSION <klskin|klview|...> PRINCIPAL_CLASS <class>
#                     [IDENTIFIER <id>] [VERSION <v>]
#                     [INSTALL_INTO <folder below the products, e.g. KavelDock.app/Contents/PlugIns/Skins>]
#                     [OUTPUT_DIRECTORY <absolute folder, for bundles that are not products>]
#                     [RESOURCES files...])
# The code is built with hidden visibility: only the registration function is exported
# (SUITE_PLUGIN_REGISTRATION). Symbols of the host that loads it stay undefined here and are
# resolved from the host executable at load time, so a plug-in never links its host.
function(suite_plugin_bundle target)
  cmake_parse_arguments(B "" "NAME;EXTENSION;PRINCIPAL_CLASS;IDENTIFIER;VERSION;INSTALL_INTO;OUTPUT_DIRECTORY" "RESOURCES" ${ARGN})
  foreach(required NAME EXTENSION PRINCIPAL_CLASS)
    if(NOT B_${required})
      message(FATAL_ERROR "suite_plugin_bundle(${target}): ${required} is required")
    endif()
  endforeach()
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "MODULE_LIBRARY")
    message(FATAL_ERROR "suite_plugin_bundle(${target}): the target must be add_library(... MODULE ...)")
  endif()
  if(NOT B_VERSION)
    set(B_VERSION 1.0)
  endif()
  if(NOT B_IDENTIFIER)
    set(B_IDENTIFIER org.desksuite.${B_NAME})
  endif()
  if(B_OUTPUT_DIRECTORY)
    set(dir ${B_OUTPUT_DIRECTORY})
  elseif(B_INSTALL_INTO)
    set(dir ${SUITE_PRODUCTS_DIR}/${B_INSTALL_INTO})
  else()
    set(dir ${SUITE_PRODUCTS_DIR})
  endif()
  set(contents ${dir}/${B_NAME}.${B_EXTENSION}/Contents)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${B_NAME}
    PREFIX ""
    SUFFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${contents}/Linux
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    BUILD_RPATH "${CMAKE_BINARY_DIR}/lib")
  set(BUNDLE_NAME ${B_NAME})
  set(BUNDLE_EXECUTABLE ${B_NAME})
  set(BUNDLE_IDENTIFIER ${B_IDENTIFIER})
  set(BUNDLE_VERSION ${B_VERSION})
  set(BUNDLE_PRINCIPAL_CLASS ${B_PRINCIPAL_CLASS})
  configure_file(${CMAKE_SOURCE_DIR}/cmake/PluginInfo.plist.in ${contents}/Info.plist @ONLY)
  suite_bundle_resources(${contents} ${B_RESOURCES})
endfunction()
