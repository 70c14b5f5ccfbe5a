pv_add_test_folder(model pvmodel)
