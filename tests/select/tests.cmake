# The icon selection view on the headless backend, in the shell's main window over a small library.
if(TARGET pvselect)
  pv_add_test_folder(select pvselect pvapp)
  if(TARGET pv_test_select)
    target_include_directories(pv_test_select PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/app)
    # The tests write packed SVG files.
    target_link_libraries(pv_test_select PRIVATE pv::zlib)
    # A test reads SQLite's memory high-water mark.
    target_link_libraries(pv_test_select PRIVATE pv::sqlcipher)
    # The imports draw through the program's worker.
    add_dependencies(pv_test_select drawing_worker)
    target_compile_definitions(pv_test_select PRIVATE PV_DRAWING_WORKER="$<TARGET_FILE:drawing_worker>")
    # The worker's own program with the stand-in drawing steps of standin/, beside the tests, not in Bin/.
    add_executable(drawing_worker_stand_in ${PROJECT_SOURCE_DIR}/select/worker/main.cpp
                   ${CMAKE_CURRENT_SOURCE_DIR}/select/standin/WorkerStandIn.cpp)
    set_target_properties(drawing_worker_stand_in PROPERTIES OUTPUT_NAME DrawingWorkerStandIn)
    target_include_directories(drawing_worker_stand_in PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_definitions(drawing_worker_stand_in PRIVATE PV_WORKER_STAND_IN)
    target_link_libraries(drawing_worker_stand_in PRIVATE pvworker_objects pv::seccomp)
    add_dependencies(pv_test_select drawing_worker_stand_in)
    target_compile_definitions(pv_test_select PRIVATE PV_STAND_IN_WORKER="$<TARGET_FILE:drawing_worker_stand_in>")
    # The shipped worker started where the kernel takes no filter of system calls.
    add_executable(drawing_worker_without_filters ${CMAKE_CURRENT_SOURCE_DIR}/select/standin/WithoutFilters.cpp)
    target_compile_definitions(drawing_worker_without_filters PRIVATE PV_DRAWING_WORKER="$<TARGET_FILE:drawing_worker>")
    target_link_libraries(drawing_worker_without_filters PRIVATE pv::seccomp)
    add_dependencies(pv_test_select drawing_worker_without_filters)
    target_compile_definitions(pv_test_select PRIVATE
                               PV_WORKER_WITHOUT_FILTERS="$<TARGET_FILE:drawing_worker_without_filters>")
    # The stand-in worker started where the kernel offers no Landlock.
    add_executable(drawing_worker_without_landlock ${CMAKE_CURRENT_SOURCE_DIR}/select/standin/WithoutLandlock.cpp)
    target_compile_definitions(drawing_worker_without_landlock PRIVATE
                               PV_STAND_IN_WORKER="$<TARGET_FILE:drawing_worker_stand_in>")
    target_link_libraries(drawing_worker_without_landlock PRIVATE pv::seccomp)
    add_dependencies(pv_test_select drawing_worker_without_landlock)
    target_compile_definitions(pv_test_select PRIVATE
                               PV_WORKER_WITHOUT_LANDLOCK="$<TARGET_FILE:drawing_worker_without_landlock>")
  endif()
endif()
