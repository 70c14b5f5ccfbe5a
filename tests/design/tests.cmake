# The design view on the headless backend, with the shell around it (the test environment of the
# shell's tests).
if(TARGET pvdesign AND TARGET pvapp)
  pv_add_test_folder(design pvdesign pvapp pv::zlib)
  target_include_directories(pv_test_design PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/app)
  target_sources(pv_test_design PRIVATE ${PROJECT_SOURCE_DIR}/components/sealbox/SealValues.cpp)
endif()
# The design tab of the main window in a real window under X, driven through the X server; it looks
# at the screen, so each runs on an X server of its own.
file(GLOB _design_x11_src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/design/x11/*.cpp)
if(_design_x11_src AND TARGET pvdesign AND TARGET pvapp)
  add_executable(pv_test_design_x11 ${_design_x11_src} ${PROJECT_SOURCE_DIR}/components/sealbox/SealValues.cpp)
  target_include_directories(pv_test_design_x11 PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/app ${CMAKE_CURRENT_SOURCE_DIR}/design)
  target_link_libraries(pv_test_design_x11 PRIVATE pvdesign pvapp pvplatform GTest::gtest GTest::gtest_main)
  target_compile_definitions(pv_test_design_x11 PRIVATE PV_BUILD_DIR="${CMAKE_BINARY_DIR}" PV_APP_DIR="${PV_APP_DIR}")
  pv_discover_tests(pv_test_design_x11 OWN_DISPLAY PROPERTIES TIMEOUT 300)
  if(TARGET pv_resources_db)
    add_dependencies(pv_test_design_x11 pv_resources_db)
  endif()
endif()
