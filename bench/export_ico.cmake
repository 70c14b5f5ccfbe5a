# The writer as a process of its own, so that it can be timed against icotool process for process.
add_executable(bench_export_ico_helper ${CMAKE_CURRENT_SOURCE_DIR}/export_ico/helper.cpp)
target_link_libraries(bench_export_ico_helper PRIVATE pvexport pvplatform)
add_dependencies(bench_export_ico bench_export_ico_helper)
target_compile_definitions(bench_export_ico PRIVATE PV_ICO_HELPER="$<TARGET_FILE:bench_export_ico_helper>")
