# The shipped library's drawings are read from the sources.
target_compile_definitions(bench_gfx_svg_check PRIVATE PV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
