# Loudbar: its arithmetic, skins and dockling object in process against a private PulseAudio, and
# the built bundle in the dock host.
suite_test_area(loudbar_tests docklings/volume LoudbarCore DockHostCore)
add_dependencies(loudbar_tests Loudbar dockhost)
target_include_directories(loudbar_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/docklings)
target_compile_definitions(loudbar_tests PRIVATE TEST_DOCKLINGS_DIR="${TEST_DOCKLINGS_DIR}")
