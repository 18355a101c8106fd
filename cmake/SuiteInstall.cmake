# Installing the suite (cmake --install, and the Debian package CPack makes from the same rules).
#
#   <prefix>/lib/desksuite/           the bundles, laid out as in build/products
#   <prefix>/lib/desksuite/lib/       the suite's shared libraries
#   <prefix>/bin/                     lower-case launchers (links to the bundles' executables)
#   <prefix>/share/applications, icons/hicolor, mime/packages, metainfo, polkit-1/actions
#
# Every deliverable is installed from the build as it is; only its run path changes: relative
# ($ORIGIN) everywhere but in Ascender's helper, which runs as root and finds its libraries
# through the fixed installed folder. Included once, after every product is defined.
#   <prefix>/lib/desksuite/bin/       tools outside the bundles (wirewatch-host)
include_guard(GLOBAL)
include(SuiteManPages)

set(SUITE_INSTALL_DIR lib/desksuite)
# The Debian package's revision, in its version and its changelog.
set(SUITE_DEBIAN_REVISION 1)
set(SUITE_INSTALL_LIB_DIR ${SUITE_INSTALL_DIR}/lib)
# Folders made by the install rules are not writable by others whatever the umask. (mkdir still
# applies the umask to folders made on the way; SuiteInstallTime.cmake sets those afterwards.)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# The longest run path the helper can be given at install: its prefix may be about this long.
set(SUITE_HELPER_RUN_PATH_ROOM 3800)

# The programs a user starts: launcher name, bundle (below the products folder), desktop id.
set(SUITE_PROGRAMS
    "tallyo|Tallyo.app/Contents/Linux/Tallyo|org.desksuite.Tallyo"
    "kaveldock|KavelDock.app/Contents/Linux/KavelDock|org.desksuite.KavelDock"
    "dockhost|dockhost.app/Contents/Linux/dockhost|org.desksuite.dockhost"
    "diskwright|Diskwright.app/Contents/Linux/Diskwright|org.desksuite.Diskwright"
    "pictavo|Pictavo.app/Contents/Linux/Pictavo|org.desksuite.Pictavo"
    "heatbay|Heatbay.app/Contents/Linux/Heatbay|org.desksuite.Heatbay"
    "strainbay|Strainbay.app/Contents/Linux/Strainbay|org.desksuite.Strainbay"
    "wimble-config|Wimble Config.app/Contents/Linux/Wimble Config|org.desksuite.WimbleConfig"
    "wimble-menu|Wimble - The Menu.app/Contents/Linux/Wimble - The Menu|org.desksuite.WimbleMenu"
    "ascender|Ascender.app/Contents/Linux/Ascender|org.desksuite.Ascender")
# Command-line tools inside the bundles that also get a launcher.
set(SUITE_TOOLS
    "kaveldock-addlink|KavelDock.app/Contents/Resources/kaveldock-addlink"
    "diskimage|Diskwright.app/Contents/PlugIns/diskimage"
    "wirewatch-host|bin/wirewatch-host")

set(SUITE_HELPER_TARGET ascender-open)
# Bundles a post-build step copies from another product's build: target and the copy's folder.
set(SUITE_TARGET_COPIES
    "Vuzazirizor|Strainbay.app/Contents/PlugIns/Vuzazirizor.Strainbay/Contents/Linux")

function(_suite_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _suite_collect_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The file name a target builds (modules of the suite carry no prefix or suffix).
function(_suite_target_file_name target out)
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "MODULE_LIBRARY" OR type STREQUAL "SHARED_LIBRARY")
    get_target_property(prefix ${target} PREFIX)
    get_target_property(suffix ${target} SUFFIX)
    if(prefix STREQUAL "prefix-NOTFOUND")
      set(prefix ${CMAKE_SHARED_LIBRARY_PREFIX})
    endif()
    if(suffix STREQUAL "suffix-NOTFOUND")
      set(suffix ${CMAKE_SHARED_LIBRARY_SUFFIX})
    endif()
    set(name "${prefix}${name}${suffix}")
  endif()
  set(${out} "${name}" PARENT_SCOPE)
endfunction()

function(_suite_origin_rpath destination out)
  file(RELATIVE_PATH to_lib "/prefix/${destination}" "/prefix/${SUITE_INSTALL_LIB_DIR}")
  set(${out} "\$ORIGIN/${to_lib}" PARENT_SCOPE)
endfunction()

# The installed copy gets its run path when it is installed (SuiteInstallTime.cmake), written over
# the build's in place. The build's run path is made at least as long by naming the build's own
# library folder once more, relative to the object. (The targets themselves get no install rule:
# CMake would then end their build run path with an empty entry, the working folder to the loader.)
function(_suite_build_rpath_room target output_dir)
  get_target_property(build ${target} BUILD_RPATH)
  if(NOT build)
    set(build "")
  endif()
  file(RELATIVE_PATH to_lib "${output_dir}" "${CMAKE_LIBRARY_OUTPUT_DIRECTORY}")
  if(to_lib STREQUAL "")
    set(entry "\$ORIGIN")
  else()
    set(entry "\$ORIGIN/${to_lib}")
  endif()
  if(NOT entry IN_LIST build)
    list(APPEND build "${entry}")
  endif()
  if(NOT CMAKE_LIBRARY_OUTPUT_DIRECTORY IN_LIST build)
    list(APPEND build "${CMAKE_LIBRARY_OUTPUT_DIRECTORY}")
  endif()
  if(target STREQUAL SUITE_HELPER_TARGET)
    # The helper's installed run path names the prefix, which may be far longer than the build
    # folder. Its build run path names the build's library folder with slashes after it: the same
    # folder to the loader, and room for any prefix.
    list(REMOVE_ITEM build "${CMAKE_LIBRARY_OUTPUT_DIRECTORY}")
    string(JOIN ":" others ${build})
    string(LENGTH "${others}:${CMAKE_LIBRARY_OUTPUT_DIRECTORY}" used)
    math(EXPR padding "${SUITE_HELPER_RUN_PATH_ROOM} - ${used}")
    string(REPEAT "/" ${padding} slashes)
    list(APPEND build "${CMAKE_LIBRARY_OUTPUT_DIRECTORY}${slashes}")
  endif()
  set_target_properties(${target} PROPERTIES BUILD_RPATH "${build}")
endfunction()

function(_suite_regex_escape text out)
  string(REGEX REPLACE "([][.*+?^$(){}|\\\\])" "\\\\\\1" escaped "${text}")
  set(${out} "${escaped}" PARENT_SCOPE)
endfunction()

function(suite_install)
  # Before anything is written: a relative prefix becomes absolute (to the working folder, where
  # cmake --install would put the files), so nothing installed names a folder relative to
  # whoever runs it; and the folders that are made, to be opened to every user afterwards.
  install(CODE "
    set(SUITE_INSTALL_DIR \"${SUITE_INSTALL_DIR}\")
    set(SUITE_HELPER_RUN_PATH_ROOM ${SUITE_HELPER_RUN_PATH_ROOM})
    include(\"${CMAKE_BINARY_DIR}/SuiteInstallFolders.cmake\")
    include(\"${CMAKE_SOURCE_DIR}/cmake/SuiteInstallStart.cmake\")
  ")
  _suite_collect_targets(${CMAKE_SOURCE_DIR} all_targets)
  _suite_regex_escape("${SUITE_PRODUCTS_DIR}" products)
  set(excludes "")
  set(run_paths "") # installed file|run path, set while installing
  foreach(target IN LISTS all_targets)
    get_target_property(source_dir ${target} SOURCE_DIR)
    if(source_dir MATCHES "^${CMAKE_SOURCE_DIR}/(tests|bench)(/|$)")
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      get_target_property(output_dir ${target} RUNTIME_OUTPUT_DIRECTORY)
      set(how PROGRAMS)
    elseif(type STREQUAL "MODULE_LIBRARY" OR type STREQUAL "SHARED_LIBRARY")
      get_target_property(output_dir ${target} LIBRARY_OUTPUT_DIRECTORY)
      set(how FILES)
    else()
      continue()
    endif()
    _suite_target_file_name(${target} file_name)

    set(destinations "")
    if(type STREQUAL "SHARED_LIBRARY" AND output_dir STREQUAL CMAKE_LIBRARY_OUTPUT_DIRECTORY)
      set(destinations ${SUITE_INSTALL_LIB_DIR})
    elseif(target STREQUAL "wirewatch-host")
      set(destinations ${SUITE_INSTALL_DIR}/bin)
    else()
      string(FIND "${output_dir}/" "${SUITE_PRODUCTS_DIR}/" at)
      if(NOT at EQUAL 0)
        continue() # build-time tools
      endif()
      file(RELATIVE_PATH relative ${SUITE_PRODUCTS_DIR} ${output_dir})
      list(APPEND destinations "${SUITE_INSTALL_DIR}/${relative}")
      _suite_regex_escape("${relative}/${file_name}" pattern)
      list(APPEND excludes REGEX "^${products}/${pattern}$" EXCLUDE)
      foreach(copy IN LISTS SUITE_TARGET_COPIES)
        string(REPLACE "|" ";" copy "${copy}")
        list(GET copy 0 copied)
        list(GET copy 1 copy_dir)
        if(copied STREQUAL target)
          list(APPEND destinations "${SUITE_INSTALL_DIR}/${copy_dir}")
          _suite_regex_escape("${copy_dir}/${file_name}" pattern)
          list(APPEND excludes REGEX "^${products}/${pattern}$" EXCLUDE)
        endif()
      endforeach()
    endif()

    _suite_build_rpath_room(${target} "${output_dir}")
    if(NOT how STREQUAL "PROGRAMS")
      # A library that calls nothing of libc directly would lose it to --as-needed; every shared
      # object of a Debian package names the C library it was built against.
      target_link_options(${target} PRIVATE "LINKER:--push-state,--no-as-needed,-lc,--pop-state")
    endif()
    foreach(destination IN LISTS destinations)
      install(${how} $<TARGET_FILE:${target}> DESTINATION "${destination}")
      if(target STREQUAL SUITE_HELPER_TARGET)
        set(SUITE_HELPER_DESTINATION "${destination}")
        continue() # its run path names the prefix, written while installing
      elseif(destination STREQUAL SUITE_INSTALL_LIB_DIR)
        set(rpath "\$ORIGIN")
      else()
        _suite_origin_rpath("${destination}" rpath)
      endif()
      list(APPEND run_paths "${destination}/${file_name}|${rpath}")
    endforeach()
  endforeach()

  # Everything else of the bundles: property lists, resources, pictures drawn at build time, the
  # links a launcher carries. The build-folder polkit action is replaced by the installed one.
  install(DIRECTORY ${SUITE_PRODUCTS_DIR}/ DESTINATION ${SUITE_INSTALL_DIR}
          FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
          ${excludes}
          REGEX "^${products}/Ascender\\.app/Contents/Resources/org\\.desksuite\\.ascender\\.policy$" EXCLUDE
          PATTERN "kaveldock-addlink"
            PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

  # Desktop integration. Its folders may be the system's, shared with other software.
  set(packaging ${CMAKE_SOURCE_DIR}/packaging)
  set(shared bin share/mime/packages share/metainfo share/icons/hicolor/scalable/apps)
  install(FILES ${packaging}/mime/desksuite.xml DESTINATION share/mime/packages)
  file(GLOB metainfo ${packaging}/metainfo/*.metainfo.xml) # one component per program
  install(FILES ${metainfo} DESTINATION share/metainfo)
  file(GLOB scalable_icons ${packaging}/icons/*.svg)
  install(FILES ${scalable_icons} DESTINATION share/icons/hicolor/scalable/apps)
  # Icons from the bundles' own artwork, at the size it was drawn.
  install(FILES ${CMAKE_SOURCE_DIR}/dock/app/Resources/docksmall.png
          DESTINATION share/icons/hicolor/32x32/apps RENAME org.desksuite.KavelDock.png)
  list(APPEND shared share/icons/hicolor/32x32/apps)
  foreach(host Heatbay Strainbay)
    install(FILES ${CMAKE_SOURCE_DIR}/monitors/host/Resources/${host}.png
            DESTINATION share/icons/hicolor/128x128/apps RENAME org.desksuite.${host}.png)
  endforeach()
  list(APPEND shared share/icons/hicolor/128x128/apps share/applications share/polkit-1/actions)

  # A manual page per command, and what Debian asks of every package's documentation: a
  # machine-readable copyright and the changelog, compressed without a time stamp.
  suite_man_pages(man_pages)
  install(FILES ${man_pages} DESTINATION share/man/man1)
  configure_file(${packaging}/debian/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog.Debian @ONLY)
  execute_process(COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/packaging/changelog.Debian
                  OUTPUT_FILE ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed for changelog.Debian")
  endif()
  install(FILES ${packaging}/debian/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
          DESTINATION share/doc/desksuite)
  list(APPEND shared share/man/man1 share/doc/desksuite)
  file(WRITE "${CMAKE_BINARY_DIR}/SuiteInstallFolders.cmake" "set(SUITE_SHARED_DESTINATIONS \"${shared}\")\n")

  install(DIRECTORY DESTINATION bin) # for the launchers, made while installing
  # What names the install prefix is written when installing, as CPack installs to its own.
  install(CODE "
    set(SUITE_INSTALL_DIR \"${SUITE_INSTALL_DIR}\")
    set(SUITE_PROGRAMS \"${SUITE_PROGRAMS}\")
    set(SUITE_TOOLS \"${SUITE_TOOLS}\")
    set(SUITE_PACKAGING_DIR \"${packaging}\")
    set(SUITE_STAGING_DIR \"${CMAKE_BINARY_DIR}/packaging\")
    set(SUITE_POLICY_TEMPLATE \"${CMAKE_SOURCE_DIR}/launcher/Ascender/org.desksuite.ascender.policy.in\")
    set(SUITE_HELPER_DESTINATION \"${SUITE_HELPER_DESTINATION}\")
    set(SUITE_RUN_PATHS \"${run_paths}\")
    set(SUITE_STRIP \"${CMAKE_STRIP}\")
    include(\"${CMAKE_SOURCE_DIR}/cmake/SuiteInstallTime.cmake\")
  ")
endfunction()

suite_install()
include(SuitePackage)
