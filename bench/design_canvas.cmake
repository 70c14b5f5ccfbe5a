# The canvas is the design view's.
if(TARGET pvdesign)
  target_link_libraries(bench_design_canvas PRIVATE pvdesign)
endif()
