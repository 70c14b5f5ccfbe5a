# The engine tests call the SQLite API directly, and reach the engine's file layer and the process's sync
# calls (a disk that refuses reads or writes).
pv_add_test_folder(db pv::sqlcipher)
if(TARGET pv_test_db)
  target_sources(pv_test_db PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support/FailingReads.cpp)
endif()
