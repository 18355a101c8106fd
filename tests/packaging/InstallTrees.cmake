# Test fixture: installs the build into a scratch root with DESTDIR (the configured prefix), makes
# the Debian package and unpacks it with dpkg-deb -x. -D BUILD_DIR, OUT, CPACK.
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${status}):\n${out}\n${err}")
  endif()
endfunction()

run(${CMAKE_COMMAND} -E env "DESTDIR=${OUT}/destdir" ${CMAKE_COMMAND} --install "${BUILD_DIR}")
run(${CPACK} -G DEB -B "${OUT}/package" --config "${BUILD_DIR}/CPackConfig.cmake")
file(GLOB debs "${OUT}/package/*.deb")
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one package, found: ${debs}")
endif()
file(COPY_FILE "${debs}" "${OUT}/desksuite.deb")
file(REMOVE_RECURSE "${OUT}/package")
run(dpkg-deb -x "${OUT}/desksuite.deb" "${OUT}/deb")
