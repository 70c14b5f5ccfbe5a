# The angle dial and the effect editors on the headless backend, on a small design of real layers
# (with the layer helpers of tests/model); the dialogs in real tool windows under X beside them.
if(TARGET pveffects)
  file(GLOB _effects_src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/effects/*.cpp)
  add_executable(pv_test_effects ${_effects_src} ${CMAKE_CURRENT_SOURCE_DIR}/model/TestHost.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/model/RenderHost.cpp)
  target_include_directories(pv_test_effects PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/model)
  target_link_libraries(pv_test_effects PRIVATE pveffects pvplatform GTest::gtest GTest::gtest_main)
  target_compile_definitions(pv_test_effects PRIVATE
    PV_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/fixtures"
    PV_BUILD_DIR="${CMAKE_BINARY_DIR}")
  pv_discover_tests(pv_test_effects PROPERTIES TIMEOUT 300)
endif()
# A real window under X (skipped without a display); it looks at the screen, so each runs on an X server of
# its own.
file(GLOB _effects_x11_src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/effects/x11/*.cpp)
if(TARGET pveffects AND TARGET pvapp AND _effects_x11_src)
  add_executable(pv_test_effects_x11 ${_effects_x11_src} ${CMAKE_CURRENT_SOURCE_DIR}/effects/EditorTestSupport.cpp
                 ${CMAKE_CURRENT_SOURCE_DIR}/model/TestHost.cpp ${CMAKE_CURRENT_SOURCE_DIR}/model/RenderHost.cpp)
  target_include_directories(pv_test_effects_x11 PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/model
                             ${CMAKE_CURRENT_SOURCE_DIR}/effects)
  target_link_libraries(pv_test_effects_x11 PRIVATE pvapp pveffects pvplatform GTest::gtest GTest::gtest_main)
  target_compile_definitions(pv_test_effects_x11 PRIVATE
    PV_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/fixtures"
    PV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    PV_BUILD_DIR="${CMAKE_BINARY_DIR}")
  pv_discover_tests(pv_test_effects_x11 OWN_DISPLAY PROPERTIES TIMEOUT 300)
endif()
