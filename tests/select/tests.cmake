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
  endif()
endif()
