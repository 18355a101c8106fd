# GNU ld keeps some symbols it was told to make local in the dynamic symbol table (type information
# of the standard library's templates, which the shared libraries a dockling links define too);
# gold leaves them out, so a dockling shows its entry points and nothing else.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=gold" SUITE_HAVE_GOLD_LINKER)

# Builds a shared object as a dockling bundle folder:
#   <dir>/<NAME>.dockling/Contents/{Info.plist, Linux/<NAME>, Resources/...}
# The object exports exactly the five dockling entry points (a version script) and is loaded by
# the Dock with dlopen(RTLD_NOW | RTLD_LOCAL).
#
# suite_dockling_bundle(<target> NAME <bundle name> IDENTIFIER <id>
#                       [SIGNATURE <four characters>] [VERSION <version>] [OUTPUT_DIRECTORY <dir>]
#                       [INFO <key> <string value> ...] [INFO_INTEGER <key> <integer> ...]
#                       [RESOURCES files...])
# <target> must be a MODULE library. Without OUTPUT_DIRECTORY the bundle goes to the products folder.
function(suite_dockling_bundle target)
  cmake_parse_arguments(B "" "NAME;IDENTIFIER;SIGNATURE;VERSION;OUTPUT_DIRECTORY" "INFO;INFO_INTEGER;RESOURCES" ${ARGN})
  if(NOT B_VERSION)
    set(B_VERSION 1.0)
  endif()
  if(NOT B_OUTPUT_DIRECTORY)
    set(B_OUTPUT_DIRECTORY ${SUITE_PRODUCTS_DIR})
  endif()
  set(contents ${B_OUTPUT_DIRECTORY}/${B_NAME}.dockling/Contents)

  # Only the entry points leave the object; everything else binds inside it.
  set(version_script ${CMAKE_CURRENT_BINARY_DIR}/${target}.exports)
  set(entry_points DocklingInit DocklingGetMenu DocklingDoMenuCommand DocklingToggle DocklingTerminate)
  list(JOIN entry_points "; " exported)
  file(WRITE ${version_script} "{\n  global: ${exported};\n  local: *;\n};\n")

  file(RELATIVE_PATH to_lib ${contents}/Linux ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    SUFFIX ""
    OUTPUT_NAME ${B_NAME}
    LIBRARY_OUTPUT_DIRECTORY ${contents}/Linux
    BUILD_RPATH "\$ORIGIN/${to_lib}"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${version_script})
  target_link_options(${target} PRIVATE "LINKER:--version-script=${version_script}" ${SUITE_LINK_NO_UNDEFINED})
  if(SUITE_HAVE_GOLD_LINKER AND NOT SUITE_FUZZ)
    target_link_options(${target} PRIVATE -fuse-ld=gold)
  endif()

  set(info_entries "")
  set(pending_key "")
  foreach(item IN LISTS B_INFO)
    if(pending_key STREQUAL "")
      set(pending_key ${item})
    else()
      string(REPLACE "&" "&amp;" item "${item}")
      string(REPLACE "<" "&lt;" item "${item}")
      string(REPLACE ">" "&gt;" item "${item}")
      string(APPEND info_entries "\t<key>${pending_key}</key>\n\t<string>${item}</string>\n")
      set(pending_key "")
    endif()
  endforeach()
  set(pending_key "")
  foreach(item IN LISTS B_INFO_INTEGER)
    if(pending_key STREQUAL "")
      set(pending_key ${item})
    else()
      math(EXPR item "${item}" OUTPUT_FORMAT DECIMAL)
      string(APPEND info_entries "\t<key>${pending_key}</key>\n\t<integer>${item}</integer>\n")
      set(pending_key "")
    endif()
  endforeach()
  if(B_SIGNATURE)
    string(APPEND info_entries "\t<key>CFBundleSignature</key>\n\t<string>${B_SIGNATURE}</string>\n")
  endif()
  file(CONFIGURE OUTPUT ${contents}/Info.plist @ONLY CONTENT [=[
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>CFBundleName</key>
	<string>@B_NAME@</string>
	<key>CFBundleExecutable</key>
	<string>@B_NAME@</string>
	<key>CFBundleIdentifier</key>
	<string>@B_IDENTIFIER@</string>
	<key>CFBundlePackageType</key>
	<string>BNDL</string>
	<key>CFBundleShortVersionString</key>
	<string>@B_VERSION@</string>
	<key>CFBundleInfoDictionaryVersion</key>
	<string>6.0</string>
@info_entries@</dict>
</plist>
]=])
  suite_bundle_resources(${contents} ${B_RESOURCES})
endfunction()
