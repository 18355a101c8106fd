suite_engine_test_area(platform_graphics_tests platform/graphics PlatformGraphics)
suite_test_area(platform_graphics_window_tests platform/graphics/window PlatformGraphicsWindow)
# The text check draws its references with cairo itself and picks a font through fontconfig.
pkg_check_modules(GRAPHICS_TEST_FONTS REQUIRED IMPORTED_TARGET cairo fontconfig)
target_link_libraries(platform_graphics_tests PRIVATE PkgConfig::GRAPHICS_TEST_FONTS)
