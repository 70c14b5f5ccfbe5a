# The real program under an X server (scripts/test runs ctest under xvfb-run when there is no display):
# start-up with the shipped data, a screenshot, the tabs clicked through the X server, and the starts
# that must end with "OpenDB-Error". The tests skip themselves without a display or the X tools.
file(GLOB _app_e2e_src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/app_e2e/*.cpp)
if(_app_e2e_src AND TARGET Pellavine)
  add_executable(pv_test_app_e2e ${_app_e2e_src} ${PROJECT_SOURCE_DIR}/components/sealbox/SealValues.cpp)
  target_link_libraries(pv_test_app_e2e PRIVATE pvplatform pv::x11 GTest::gtest GTest::gtest_main)
  target_compile_definitions(pv_test_app_e2e PRIVATE
    PV_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/fixtures"
    PV_BUILD_DIR="${CMAKE_BINARY_DIR}"
    PV_APP_DIR="${PV_APP_DIR}")
  add_dependencies(pv_test_app_e2e Pellavine)
  pv_discover_tests(pv_test_app_e2e OWN_DISPLAY PROPERTIES TIMEOUT 300)
endif()
