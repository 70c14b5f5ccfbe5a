# The key-map test names SDL's key codes.
pv_add_test_folder(ui pv::sdl2)
