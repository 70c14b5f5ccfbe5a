pv_add_test_folder(resources)
if(TARGET pv_test_resources)
  target_compile_definitions(pv_test_resources PRIVATE PV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
