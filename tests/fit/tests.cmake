# Every window of the program started in the test process (headless), from a copy of the build's
# program folder with its shipped data, checked for texts that do not fit and controls outside.
if(TARGET pvapp AND TARGET pvdesign AND TARGET pvselect AND TARGET pvexportview)
  pv_add_test_folder(fit pvapp pvdesign pvselect pvexportview)
  target_include_directories(pv_test_fit PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fit)
  target_compile_definitions(pv_test_fit PRIVATE PV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # The program folder is complete only with the components and the shipped data.
  foreach(dep Pellavine pv_shipped_data)
    if(TARGET ${dep})
      add_dependencies(pv_test_fit ${dep})
    endif()
  endforeach()
endif()
