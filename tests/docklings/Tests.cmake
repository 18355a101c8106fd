# The test docklings: one source, two bundles under two identifiers, so a host can load both.
set(TEST_DOCKLINGS_DIR ${CMAKE_BINARY_DIR}/tests/docklings)
file(GLOB test_dockling_resources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/docklings/TestDockling/Resources/*)
foreach(variant IN ITEMS "TestDockling;org.desksuite.dockling.test;DKTS" "TestDocklingTwin;org.desksuite.dockling.testtwin;DKT2")
  list(GET variant 0 name)
  list(GET variant 1 identifier)
  list(GET variant 2 signature)
  add_library(${name} MODULE ${CMAKE_CURRENT_SOURCE_DIR}/docklings/TestDockling/TestDockling.cpp)
  target_link_libraries(${name} PRIVATE CarbonDocklingEntry CarbonDockling)
  target_compile_definitions(${name} PRIVATE TEST_DOCKLING_IDENTIFIER="${identifier}")
  suite_dockling_bundle(${name} NAME ${name} IDENTIFIER ${identifier} SIGNATURE ${signature}
                        VERSION "1.0 (test)" OUTPUT_DIRECTORY ${TEST_DOCKLINGS_DIR}
                        INFO CFBundleDonationString "Free to use. Thanks go to everyone who reports a fault."
                             DocklingAboutURL "https://example.org/desksuite/docklings"
                        RESOURCES ${test_dockling_resources})
endforeach()

suite_test_area(docklings_tests docklings CarbonDockling DockHostCore)
add_dependencies(docklings_tests TestDockling TestDocklingTwin dockhost)
# The export check looks at every dockling the suite builds.
foreach(dockling IN ITEMS Discdeck Loudbar TunrelDockling Knobber Beatclock Diviz WimbleDockling)
  if(TARGET ${dockling})
    add_dependencies(docklings_tests ${dockling})
  endif()
endforeach()
target_compile_definitions(docklings_tests PRIVATE
  TEST_DOCKLINGS_DIR="${TEST_DOCKLINGS_DIR}"
  DOCKHOST_EXECUTABLE="${SUITE_PRODUCTS_DIR}/dockhost.app/Contents/Linux/dockhost")
include(${CMAKE_CURRENT_SOURCE_DIR}/docklings/discdeck/Tests.cmake)
include(${CMAKE_CURRENT_SOURCE_DIR}/docklings/volume/Tests.cmake)

# The dockling glue and the docklings built on it.
include(${CMAKE_CURRENT_LIST_DIR}/cocoa/Tests.cmake OPTIONAL)
