# The drag runs in the design view of the program's shell; the icons come from the shipped package.
target_compile_definitions(bench_design_colour_drag PRIVATE PV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
if(TARGET pvdesign AND TARGET pvshipdata)
  target_link_libraries(bench_design_colour_drag PRIVATE pvdesign pvshipdata)
else()
  set_target_properties(bench_design_colour_drag PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
