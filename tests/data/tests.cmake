if(TARGET pvdata AND TARGET pvmodel)
  pv_add_test_folder(data pvdata)
endif()
