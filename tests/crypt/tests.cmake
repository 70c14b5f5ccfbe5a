# The compression tests make frames of their own with the library the fast form is written with.
pv_add_test_folder(crypt pv::zstd)
