# The remaining common widgets (pickers, slider, toolbar, dialogs), on the headless backend.
if(TARGET pvwidgets)
  pv_add_test_folder(widgets2 pvwidgets)
endif()
# A real window under X (skipped without a display); it looks at the screen, so each runs on an X server of
# its own.
file(GLOB _w2_x11_src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/widgets2/x11/*.cpp)
if(TARGET pvwidgets AND _w2_x11_src)
  add_executable(pv_test_widgets2_x11 ${_w2_x11_src})
  target_link_libraries(pv_test_widgets2_x11 PRIVATE pvplatform pvwidgets GTest::gtest GTest::gtest_main)
  target_compile_definitions(pv_test_widgets2_x11 PRIVATE PV_BUILD_DIR="${CMAKE_BINARY_DIR}")
  pv_discover_tests(pv_test_widgets2_x11 OWN_DISPLAY PROPERTIES TIMEOUT 300)
endif()
