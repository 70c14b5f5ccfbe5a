# The SVG folder import of the selection view against librsvg alone, on drawings of the shipped library.
if(TARGET pvshipdata AND TARGET pvselect)
  target_link_libraries(bench_select_import PRIVATE pvselect pvshipdata pv::rsvg pv::cairo)
  target_compile_definitions(bench_select_import PRIVATE PV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                             PV_DRAWING_WORKER="$<TARGET_FILE:drawing_worker>")
  add_dependencies(bench_select_import drawing_worker)
else()
  set_target_properties(bench_select_import PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
