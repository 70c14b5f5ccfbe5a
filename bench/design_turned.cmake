# The canvas is the design view's; the stored drawings come from the library builder.
if(TARGET pvdesign AND TARGET pvshipdata)
  target_link_libraries(bench_design_turned PRIVATE pvdesign pvshipdata)
  target_compile_definitions(bench_design_turned PRIVATE PV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
else()
  set_target_properties(bench_design_turned PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
