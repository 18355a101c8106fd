# Run while installing (cmake --install, or CPack staging with DESTDIR): the files that name the
# install prefix are written here, with the prefix of this installation.
set(prefix "${CMAKE_INSTALL_PREFIX}")
set(root "$ENV{DESTDIR}")

# Ascender's polkit action names the installed helper. The same file goes into the bundle's
# Resources, where Ascender points an administrator who still has to install it.
set(ASCENDER_HELPER "${prefix}/${SUITE_HELPER_DESTINATION}/ascender-open")
configure_file("${SUITE_POLICY_TEMPLATE}" "${SUITE_STAGING_DIR}/org.desksuite.ascender.policy" @ONLY)
get_filename_component(helper_contents "${SUITE_HELPER_DESTINATION}" DIRECTORY)
file(INSTALL DESTINATION "${prefix}/share/polkit-1/actions" TYPE FILE
     FILES "${SUITE_STAGING_DIR}/org.desksuite.ascender.policy")
file(INSTALL DESTINATION "${prefix}/${helper_contents}/Resources" TYPE FILE
     FILES "${SUITE_STAGING_DIR}/org.desksuite.ascender.policy")

# Run paths, written over the build's in the installed copies. The helper runs as root: its
# libraries come from the fixed installed folder only.
list(APPEND SUITE_RUN_PATHS "${SUITE_HELPER_DESTINATION}/ascender-open|${prefix}/${SUITE_INSTALL_DIR}/lib")
foreach(entry IN LISTS SUITE_RUN_PATHS)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 file)
  list(GET entry 1 run_path)
  file(RPATH_SET FILE "${root}${prefix}/${file}" NEW_RPATH "${run_path}")
endforeach()

# Launchers and desktop entries.
set(SUITE_BIN_DIR "${prefix}/bin")
foreach(entry IN LISTS SUITE_PROGRAMS SUITE_TOOLS)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 launcher)
  list(GET entry 1 executable)
  set(link "${root}${prefix}/bin/${launcher}")
  if(EXISTS "${link}" OR IS_SYMLINK "${link}")
    file(REMOVE "${link}")
  endif()
  message(STATUS "Installing: ${link}")
  file(CREATE_LINK "../${SUITE_INSTALL_DIR}/${executable}" "${link}" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${prefix}/bin/${launcher}")
endforeach()
foreach(entry IN LISTS SUITE_PROGRAMS)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 2 id)
  configure_file("${SUITE_PACKAGING_DIR}/applications/${id}.desktop.in"
                 "${SUITE_STAGING_DIR}/applications/${id}.desktop" @ONLY)
  file(INSTALL DESTINATION "${prefix}/share/applications" TYPE FILE
       FILES "${SUITE_STAGING_DIR}/applications/${id}.desktop")
endforeach()
