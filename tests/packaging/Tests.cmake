# The installed suite. A fixture installs the build into a scratch root (DESTDIR) and makes and
# unpacks the Debian package; the tests read those trees and start programs from them.
set(packaging_trees ${CMAKE_BINARY_DIR}/tests/packaging/trees)
add_test(NAME packaging_install_trees
         COMMAND ${CMAKE_COMMAND} -D BUILD_DIR=${CMAKE_BINARY_DIR} -D OUT=${packaging_trees}
                 -D CPACK=${CMAKE_CPACK_COMMAND} -P ${CMAKE_CURRENT_SOURCE_DIR}/packaging/InstallTrees.cmake)
set_tests_properties(packaging_install_trees PROPERTIES FIXTURES_SETUP installed_trees TIMEOUT 900)

file(GLOB packaging_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/*.cpp)
add_executable(packaging_tests ${packaging_sources})
target_link_libraries(packaging_tests PRIVATE TestSupport)
target_compile_definitions(packaging_tests PRIVATE PACKAGING_TREES="${packaging_trees}"
                           SUITE_BUILD_DIR="${CMAKE_BINARY_DIR}" SUITE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                           SUITE_INSTALL_PREFIX="${CMAKE_INSTALL_PREFIX}")
gtest_discover_tests(packaging_tests DISCOVERY_TIMEOUT 60
                     PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" FIXTURES_REQUIRED installed_trees)
# The trees take some hundred megabytes; they go once the tests that read them are done.
add_test(NAME packaging_remove_trees COMMAND ${CMAKE_COMMAND} -E rm -rf ${packaging_trees})
set_tests_properties(packaging_remove_trees PROPERTIES FIXTURES_CLEANUP installed_trees)
