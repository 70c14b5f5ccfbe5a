# The application shell's tests link the shell library (and through it the model, data and widgets), and
# reach the database engine's file layer and the process's sync calls (a disk that refuses reads or writes).
pv_add_test_folder(app pvapp pv::sqlcipher)
if(TARGET pv_test_app)
  target_sources(pv_test_app PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support/FailingReads.cpp)
  # The start-up tests seal their own start-up script the way the build tools do.
  target_sources(pv_test_app PRIVATE ${PROJECT_SOURCE_DIR}/components/sealbox/SealValues.cpp)
  if(TARGET sealbox)
    add_dependencies(pv_test_app sealbox)
  endif()
endif()
