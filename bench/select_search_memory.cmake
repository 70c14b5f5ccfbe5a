# The memory benchmark starts the shell with the selection view on copies of this build's program folder.
target_compile_definitions(bench_select_search_memory PRIVATE PV_APP_DIR="${PV_APP_DIR}")
if(TARGET pvselect)
  target_link_libraries(bench_select_search_memory PRIVATE pvselect)
endif()
