# The ready-made widgets created by class name (tests/widgets/ belongs to the program's own widgets).
pv_add_test_folder(readywidgets)
# A real window under X (skipped without a display); it looks at the screen, so each runs on an X server of
# its own.
file(GLOB _rw_x11_src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/readywidgets/x11/*.cpp)
if(_rw_x11_src)
  add_executable(pv_test_readywidgets_x11 ${_rw_x11_src})
  target_link_libraries(pv_test_readywidgets_x11 PRIVATE pvplatform GTest::gtest GTest::gtest_main)
  target_compile_definitions(pv_test_readywidgets_x11 PRIVATE PV_BUILD_DIR="${CMAKE_BINARY_DIR}")
  pv_discover_tests(pv_test_readywidgets_x11 OWN_DISPLAY PROPERTIES TIMEOUT 300)
endif()
