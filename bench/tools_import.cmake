if(TARGET pvshipdata)
  target_link_libraries(bench_tools_import PRIVATE pvshipdata pv::rsvg pv::cairo)
  target_compile_definitions(bench_tools_import PRIVATE PV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
else()
  # The builders are not part of this build.
  set_target_properties(bench_tools_import PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
