# The load benchmark runs the built WirecallHost on the server page and script of the sources.
include(${CMAKE_CURRENT_LIST_DIR}/WirecallHostBench.cmake)
pv_wirecall_host_bench(bench_wirecall_host_load)
