# The memory benchmark runs the built WirecallHost on the server page and script of the sources.
target_compile_definitions(bench_wirecall_host_memory PRIVATE
  PV_SOURCE_DIR="${PROJECT_SOURCE_DIR}" PV_APP_DIR="${PV_APP_DIR}")
target_sources(bench_wirecall_host_memory PRIVATE ${PROJECT_SOURCE_DIR}/components/wirecall/WireProtocol.cpp)
if(TARGET wirecall_host)
  add_dependencies(bench_wirecall_host_memory wirecall_host)
endif()
