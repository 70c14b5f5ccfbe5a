# The in-process references draw with librsvg and Cairo directly.
target_link_libraries(bench_gfx_render PRIVATE pv::rsvg pv::cairo)
