pv_add_test_folder(tools pvshipdata)
if(TARGET pv_test_tools)
  # The program's value sealing, to open the shipped start-up script as the program does.
  target_sources(pv_test_tools PRIVATE ${PROJECT_SOURCE_DIR}/components/sealbox/SealValues.cpp)
  target_compile_definitions(pv_test_tools PRIVATE PV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if(TARGET pv_shipped_data)
    # The shipped-folder tests read what the builders wrote.
    add_dependencies(pv_test_tools pv_shipped_data)
    target_compile_definitions(pv_test_tools PRIVATE PV_SHIPPED_DATA=1)
  endif()
endif()
