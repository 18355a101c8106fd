# Test fixture: installs the build into a scratch root with DESTDIR (the configured prefix), and
# under umask 027 to a relative prefix; makes the Debian package and unpacks it with dpkg-deb -x.
# -D BUILD_DIR, OUT, CPACK.
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${status}):\n${out}\n${err}")
  endif()
endfunction()

run(${CMAKE_COMMAND} -E env "DESTDIR=${OUT}/destdir" ${CMAKE_COMMAND} --install "${BUILD_DIR}")
# An installation under a root's restrictive umask, to a prefix given relative to the working folder
# that makes a path of 100 characters (longer than the build folder's).
set(relative_root "${OUT}/relative")
file(MAKE_DIRECTORY "${relative_root}")
string(LENGTH "${relative_root}/" used)
math(EXPR length "100 - ${used}")
if(length LESS 8)
  set(length 8)
endif()
string(REPEAT "p" ${length} relative_prefix)
execute_process(COMMAND sh -c "umask 027 && exec \"$0\" --install \"$1\" --prefix \"$2\""
                        ${CMAKE_COMMAND} "${BUILD_DIR}" "${relative_prefix}"
                WORKING_DIRECTORY "${relative_root}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "install under umask 027 to a relative prefix failed (${status}):\n${out}\n${err}")
endif()
run(${CPACK} -G DEB -B "${OUT}/package" --config "${BUILD_DIR}/CPackConfig.cmake")
file(GLOB debs "${OUT}/package/*.deb")
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one package, found: ${debs}")
endif()
file(COPY_FILE "${debs}" "${OUT}/desksuite.deb")
file(REMOVE_RECURSE "${OUT}/package")
run(dpkg-deb -x "${OUT}/desksuite.deb" "${OUT}/deb")
