# End-to-end tests against a real X server (scripts/test runs ctest under xvfb-run when there is no
# display); they skip themselves without one. They look at the screen, so each runs on an X server of its own.
file(GLOB _e2e_src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/e2e/*.cpp)
if(_e2e_src)
  add_executable(pv_test_e2e ${_e2e_src})
  target_link_libraries(pv_test_e2e PRIVATE pvplatform pv::sdl2 pv::x11 GTest::gtest GTest::gtest_main)
  target_compile_definitions(pv_test_e2e PRIVATE
    PV_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/fixtures"
    PV_BUILD_DIR="${CMAKE_BINARY_DIR}"
    PV_APP_DIR="${PV_APP_DIR}")
  pv_discover_tests(pv_test_e2e OWN_DISPLAY PROPERTIES TIMEOUT 300)
endif()
