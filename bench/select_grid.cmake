# The grid benchmark starts the shell with the selection view on a copy of this build's program folder;
# its floor draws with the libraries directly and shows its picture through SDL.
target_compile_definitions(bench_select_grid PRIVATE PV_APP_DIR="${PV_APP_DIR}")
target_link_libraries(bench_select_grid PRIVATE pv::sdl2 pv::rsvg pv::cairo pv::pango)
if(TARGET pvselect)
  target_link_libraries(bench_select_grid PRIVATE pvselect)
endif()
