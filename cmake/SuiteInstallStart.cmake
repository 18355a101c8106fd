# Run first while installing, before anything is written.

# A relative prefix would be written as it is into menu entries, the polkit action and the root
# helper's run path, each then resolved against the working folder of whoever runs them. It is
# made absolute to the working folder, where the files themselves would go.
if(NOT IS_ABSOLUTE "${CMAKE_INSTALL_PREFIX}")
  get_filename_component(CMAKE_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
  message(STATUS "Installing to ${CMAKE_INSTALL_PREFIX}")
endif()

# The helper's run path is written over the room its build left for it.
string(LENGTH "${CMAKE_INSTALL_PREFIX}/${SUITE_INSTALL_DIR}/lib" helper_run_path)
if(helper_run_path GREATER SUITE_HELPER_RUN_PATH_ROOM)
  message(FATAL_ERROR "The install prefix is too long: its library folder takes ${helper_run_path} "
                      "characters, at most ${SUITE_HELPER_RUN_PATH_ROOM} fit.")
endif()

# The folders this installation makes. mkdir gives them the installer's umask; they are opened to
# every user once everything is installed (SuiteInstallTime.cmake). Folders that were there are
# someone else's and stay as they are.
set(SUITE_MADE_FOLDERS "")
foreach(destination IN LISTS SUITE_SHARED_DESTINATIONS ITEMS "${SUITE_INSTALL_DIR}")
  set(folder "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${destination}")
  while(NOT EXISTS "${folder}" AND NOT IS_SYMLINK "${folder}")
    list(APPEND SUITE_MADE_FOLDERS "${folder}")
    get_filename_component(parent "${folder}" DIRECTORY)
    if(parent STREQUAL "" OR parent STREQUAL folder)
      break()
    endif()
    set(folder "${parent}")
  endwhile()
endforeach()
list(REMOVE_DUPLICATES SUITE_MADE_FOLDERS)
