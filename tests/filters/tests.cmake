# The colour-filter tools on the headless backend, on a small design of real layers (with the layer
# helpers of tests/model); they link the shell for its tool dialog and theme.
if(TARGET pvfilters AND TARGET pvapp)
  file(GLOB _filters_src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/filters/*.cpp)
  add_executable(pv_test_filters ${_filters_src} ${CMAKE_CURRENT_SOURCE_DIR}/model/TestHost.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/model/RenderHost.cpp)
  target_include_directories(pv_test_filters PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/model)
  target_link_libraries(pv_test_filters PRIVATE pvfilters pvapp pvplatform GTest::gtest GTest::gtest_main)
  target_compile_definitions(pv_test_filters PRIVATE
    PV_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/fixtures"
    PV_BUILD_DIR="${CMAKE_BINARY_DIR}")
  pv_discover_tests(pv_test_filters PROPERTIES TIMEOUT 300)
endif()
# The panel and its dialogs in real windows under X (skipped without a display); they look at the
# screen, so each runs on an X server of its own.
file(GLOB _filters_x11_src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/filters/x11/*.cpp)
if(_filters_x11_src AND TARGET pvfilters AND TARGET pvapp)
  add_executable(pv_test_filters_x11 ${_filters_x11_src} ${CMAKE_CURRENT_SOURCE_DIR}/filters/FilterTestSupport.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/model/TestHost.cpp ${CMAKE_CURRENT_SOURCE_DIR}/model/RenderHost.cpp)
  target_include_directories(pv_test_filters_x11 PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/model
                             ${CMAKE_CURRENT_SOURCE_DIR}/filters)
  target_link_libraries(pv_test_filters_x11 PRIVATE pvfilters pvapp pvplatform GTest::gtest GTest::gtest_main)
  target_compile_definitions(pv_test_filters_x11 PRIVATE
    PV_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/fixtures"
    PV_BUILD_DIR="${CMAKE_BINARY_DIR}"
    PV_APP_DIR="${PV_APP_DIR}")
  pv_discover_tests(pv_test_filters_x11 OWN_DISPLAY PROPERTIES TIMEOUT 300)
endif()
if(TARGET pv_test_filters_x11 AND TARGET pv_resources_db)
  add_dependencies(pv_test_filters_x11 pv_resources_db)
endif()
