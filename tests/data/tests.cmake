# The template dialogs run in the shell's tool dialog with its theme, so the data tests link the shell.
if(TARGET pvdata AND TARGET pvmodel AND TARGET pvapp)
  pv_add_test_folder(data pvdata pvapp)
endif()
# The dialogs in real tool windows under X (skipped without a display); they look at the screen, so each
# runs on an X server of its own.
file(GLOB _data_x11_src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/data/x11/*.cpp)
if(_data_x11_src AND TARGET pv_test_data)
  add_executable(pv_test_data_x11 ${_data_x11_src})
  target_link_libraries(pv_test_data_x11 PRIVATE pvdata pvapp pvplatform GTest::gtest GTest::gtest_main)
  target_compile_definitions(pv_test_data_x11 PRIVATE
    PV_APP_DIR="${PV_APP_DIR}"
    PV_BUILD_DIR="${CMAKE_BINARY_DIR}")
  pv_discover_tests(pv_test_data_x11 OWN_DISPLAY PROPERTIES TIMEOUT 300)
  if(TARGET pv_resources_db)
    add_dependencies(pv_test_data_x11 pv_resources_db)
  endif()
endif()
