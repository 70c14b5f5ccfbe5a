# The colour tools on the headless backend; they link the shell for its tool dialog, theme and services.
if(TARGET pvcolour AND TARGET pvapp)
  pv_add_test_folder(colour pvcolour pvapp)
endif()
# The colour tools in real windows under X (skipped without a display): the pipette reads another
# program's window, and screenshots. They look at the screen, so each runs on an X server of its own.
file(GLOB _colour_x11_src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/colour/x11/*.cpp)
if(_colour_x11_src AND TARGET pvcolour AND TARGET pvapp)
  add_executable(pv_test_colour_x11 ${_colour_x11_src})
  target_link_libraries(pv_test_colour_x11 PRIVATE pvcolour pvapp pvplatform GTest::gtest GTest::gtest_main)
  target_compile_definitions(pv_test_colour_x11 PRIVATE PV_BUILD_DIR="${CMAKE_BINARY_DIR}" PV_APP_DIR="${PV_APP_DIR}")
  pv_discover_tests(pv_test_colour_x11 OWN_DISPLAY PROPERTIES TIMEOUT 300)
endif()
if(TARGET pv_test_colour_x11 AND TARGET pv_resources_db)
  add_dependencies(pv_test_colour_x11 pv_resources_db)
endif()
