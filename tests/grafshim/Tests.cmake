# Included from tests/CMakeLists.txt. Two programs, because each must bind the shim's calls to a
# different drawing library: the product one, or a recording stand-in with the same call names.

suite_engine_test_area(grafshim_tests grafshim/drawing PlatformGraphics)
add_dependencies(grafshim_tests Grafshim)
target_compile_definitions(grafshim_tests PRIVATE
  GRAFSHIM_BINARY="${SUITE_PRODUCTS_DIR}/Grafshim.bundle/Contents/Linux/Grafshim")

add_library(GrafshimRecorder SHARED ${CMAKE_CURRENT_SOURCE_DIR}/grafshim/recorder/RecordingGraphics.cpp)
target_include_directories(GrafshimRecorder PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/grafshim/recorder
                                                   ${CMAKE_SOURCE_DIR}/platform/graphics)
set_target_properties(GrafshimRecorder PROPERTIES AUTOMOC OFF)
set(grafshim_test_bundles ${CMAKE_BINARY_DIR}/tests/bundles)
grafshim_bundle(GrafshimRecording NAME GrafshimRecording OUTPUT_DIRECTORY ${grafshim_test_bundles} LINK GrafshimRecorder)

suite_engine_test_area(grafshim_forwarding_tests grafshim/forwarding GrafshimRecorder)
add_dependencies(grafshim_forwarding_tests GrafshimRecording)
target_compile_definitions(grafshim_forwarding_tests PRIVATE
  RECORDING_SHIM="${grafshim_test_bundles}/GrafshimRecording.bundle/Contents/Linux/GrafshimRecording")
