# The graphics tests look at Cairo, Pango and the codecs directly.
pv_add_test_folder(gfx pv::cairo pv::pango pv::png pv::jpeg pv::zlib)
