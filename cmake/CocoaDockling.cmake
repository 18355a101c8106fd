# A dockling bundle built on the dockling glue (docklings/cocoa):
#
# suite_cocoa_dockling(<target> NAME <bundle name> IDENTIFIER <id> CLASS <dockling class>
#                      [OLDER_GLUE] [WARNING_VERSION <integer>] [OUTPUT_DIRECTORY <dir>]
#                      SOURCES <the file with SUITE_DOCKLING_CLASSES, ...> [LIBRARIES ...]
#                      [RESOURCES files...] [INFO <key> <string> ...])
#
# The Info names the class as "DocklingClass" and, with WARNING_VERSION, the platform version the
# dockling declares itself fit for as "DocklingWarningVersion".
function(suite_cocoa_dockling target)
  cmake_parse_arguments(D "OLDER_GLUE" "NAME;IDENTIFIER;CLASS;WARNING_VERSION;OUTPUT_DIRECTORY"
                        "SOURCES;LIBRARIES;RESOURCES;INFO" ${ARGN})
  add_library(${target} MODULE ${D_SOURCES})
  if(D_OLDER_GLUE)
    target_link_libraries(${target} PRIVATE CocoaDocklingGlueOlder CocoaDockling ${D_LIBRARIES})
  else()
    target_link_libraries(${target} PRIVATE CocoaDocklingGlue CocoaDockling ${D_LIBRARIES})
  endif()
  set(extra "")
  if(D_OUTPUT_DIRECTORY)
    list(APPEND extra OUTPUT_DIRECTORY ${D_OUTPUT_DIRECTORY})
  endif()
  if(DEFINED D_WARNING_VERSION)
    list(APPEND extra INFO_INTEGER DocklingWarningVersion ${D_WARNING_VERSION})
  endif()
  suite_dockling_bundle(${target} NAME ${D_NAME} IDENTIFIER ${D_IDENTIFIER} ${extra}
                        INFO DocklingClass ${D_CLASS} ${D_INFO}
                        RESOURCES ${D_RESOURCES})
endfunction()
