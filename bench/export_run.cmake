# The export view's run against its floor and against rsvg-convert with icotool.
target_link_libraries(bench_export_run PRIVATE pvexportview)
target_compile_definitions(bench_export_run PRIVATE PV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
# The independent floor draws with librsvg and Cairo and writes with libpng.
target_link_libraries(bench_export_run PRIVATE pv::rsvg pv::cairo pv::png)
