# The start-up benchmark runs the shell on the program folder of this build.
target_compile_definitions(bench_app_startup PRIVATE PV_APP_DIR="${PV_APP_DIR}")
