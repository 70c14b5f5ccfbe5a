pv_add_test_folder(sealbox)
if(TARGET pv_test_sealbox)
  # The typed class and its helpers are tested directly as well as through Sealbox.so.
  target_sources(pv_test_sealbox PRIVATE
    ${PROJECT_SOURCE_DIR}/components/sealbox/SealValues.cpp
    ${PROJECT_SOURCE_DIR}/components/sealbox/SealboxSettings.cpp
    ${PROJECT_SOURCE_DIR}/components/sealbox/SealboxRemoteDb.cpp
    ${PROJECT_SOURCE_DIR}/components/sealbox/cSealbox.cpp)
  if(TARGET pv_encrypt)
    target_compile_definitions(pv_test_sealbox PRIVATE PV_ENCRYPT_TOOL="$<TARGET_FILE:pv_encrypt>")
    add_dependencies(pv_test_sealbox pv_encrypt)
  endif()
  foreach(component sealbox wirecall)
    if(TARGET ${component})
      add_dependencies(pv_test_sealbox ${component})
    endif()
  endforeach()
endif()
pv_wanted(db _pv_with_db)
if(TARGET pv_test_sealbox AND _pv_with_db)
  target_compile_definitions(pv_test_sealbox PRIVATE PV_WITH_DB)
endif()
