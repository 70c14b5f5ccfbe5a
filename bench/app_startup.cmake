# The start-up benchmark runs the shell on the program folder of this build.
target_compile_definitions(bench_app_startup PRIVATE PV_APP_DIR="${PV_APP_DIR}")
# The process start is watched on the X display.
target_link_libraries(bench_app_startup PRIVATE pv::x11)
