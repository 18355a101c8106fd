# The dockling glue and the docklings built on it.
set(COCOA_TEST_DOCKLINGS_DIR ${CMAKE_BINARY_DIR}/tests/docklings/cocoa)
file(GLOB cocoa_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp ${CMAKE_CURRENT_LIST_DIR}/*.h)
add_executable(cocoa_docklings_tests ${cocoa_test_sources})
target_link_libraries(cocoa_docklings_tests PRIVATE TestSupport CocoaDockling DockHostCore Qt6::DBus)
foreach(core TunrelDocklingCore KnobberCore BeatclockCore DivizCore)
  if(TARGET ${core})
    target_link_libraries(cocoa_docklings_tests PRIVATE ${core})
  endif()
endforeach()
target_include_directories(cocoa_docklings_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/..)
target_compile_definitions(cocoa_docklings_tests PRIVATE
  SUITE_TEST_DATA="${CMAKE_CURRENT_LIST_DIR}/data"
  SUITE_PRODUCTS_DIR="${SUITE_PRODUCTS_DIR}"
  COCOA_TEST_DOCKLINGS_DIR="${COCOA_TEST_DOCKLINGS_DIR}"
  DOCKHOST_EXECUTABLE="${SUITE_PRODUCTS_DIR}/dockhost.app/Contents/Linux/dockhost")
gtest_discover_tests(cocoa_docklings_tests DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
foreach(dockling TunrelDockling Knobber Beatclock Diviz dockhost)
  if(TARGET ${dockling})
    add_dependencies(cocoa_docklings_tests ${dockling})
  endif()
endforeach()

# A music player on the session bus for walking TunrelDockling by hand:
#   build/bin/fake-mpris-player [name]   (prints each call it receives)
add_executable(fake-mpris-player ${CMAKE_CURRENT_LIST_DIR}/FakeMprisPlayer.cpp ${CMAKE_CURRENT_LIST_DIR}/FakeMprisPlayer.h
               ${CMAKE_CURRENT_LIST_DIR}/tool/FakeMprisPlayerMain.cpp)
target_include_directories(fake-mpris-player PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(fake-mpris-player PRIVATE Qt6::DBus)
