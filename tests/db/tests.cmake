# The engine tests call the SQLite API directly.
pv_add_test_folder(db pv::sqlcipher)
