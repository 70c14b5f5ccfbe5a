# The program's own widgets in a real window under X (skipped without a display); like tests/e2e they
# look at the screen, so each runs on an X server of its own.
file(GLOB _widgets_e2e_src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/widgets_e2e/*.cpp)
if(_widgets_e2e_src AND TARGET pvwidgets)
  add_executable(pv_test_widgets_e2e ${_widgets_e2e_src})
  target_link_libraries(pv_test_widgets_e2e PRIVATE pvwidgets pvplatform GTest::gtest GTest::gtest_main)
  target_compile_definitions(pv_test_widgets_e2e PRIVATE PV_BUILD_DIR="${CMAKE_BINARY_DIR}")
  pv_discover_tests(pv_test_widgets_e2e OWN_DISPLAY PROPERTIES TIMEOUT 300)
endif()
