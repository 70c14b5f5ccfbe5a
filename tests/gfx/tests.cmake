# The graphics tests look at Cairo, Pango, librsvg and the codecs directly.
pv_add_test_folder(gfx pv::cairo pv::pango pv::rsvg pv::png pv::jpeg pv::zlib)
