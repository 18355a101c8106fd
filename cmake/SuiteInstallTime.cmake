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

# Stripped when asked (cmake --install --strip; CPack, for the package): the symbol tables and
# debug information go, the run paths just written stay.
if(CMAKE_INSTALL_DO_STRIP)
  foreach(entry IN LISTS SUITE_RUN_PATHS)
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 file)
    execute_process(COMMAND "${SUITE_STRIP}" --remove-section=.comment --remove-section=.note --strip-unneeded
                            "${root}${prefix}/${file}" RESULT_VARIABLE status ERROR_VARIABLE error)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "strip failed for ${file}: ${error}")
    endif()
  endforeach()
endif()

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

# The desktop's caches, as the package's triggers refresh them: without them the new types are
# unknown and the entries open nothing until something else refreshes them. Not while staging a
# package (DESTDIR). Run with umask 022, as what they write is read by every user.
if(root STREQUAL "")
  set(refreshes
      "update-mime-database|${prefix}/share/mime"
      "update-desktop-database|-q|${prefix}/share/applications"
      "gtk-update-icon-cache|-q|-t|-f|${prefix}/share/icons/hicolor")
  foreach(refresh IN LISTS refreshes)
    string(REPLACE "|" ";" refresh "${refresh}")
    list(POP_FRONT refresh tool)
    find_program(tool_path ${tool} NO_CACHE)
    if(tool_path)
      message(STATUS "Refreshing: ${tool} ${refresh}")
      execute_process(COMMAND sh -c "umask 022 && exec \"$0\" \"$@\"" ${tool_path} ${refresh}
                      RESULT_VARIABLE status ERROR_VARIABLE error)
      if(NOT status EQUAL 0)
        message(WARNING "${tool} failed (${status}): ${error}")
      endif()
    endif()
    unset(tool_path)
  endforeach()
endif()

# Every user runs what is installed, whatever the umask of the installation: the folders it made
# and everything below the suite's own folder are 0755 (its files were given their modes by the
# install rules). Links are left alone, as chmod would change what they point to.
set(open_folders ${SUITE_MADE_FOLDERS})
file(GLOB_RECURSE suite_entries LIST_DIRECTORIES true "${root}${prefix}/${SUITE_INSTALL_DIR}/*")
foreach(entry IN LISTS suite_entries ITEMS "${root}${prefix}/${SUITE_INSTALL_DIR}")
  if(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}")
    list(APPEND open_folders "${entry}")
  endif()
endforeach()
foreach(folder IN LISTS open_folders)
  if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
    file(CHMOD "${folder}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                       WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
