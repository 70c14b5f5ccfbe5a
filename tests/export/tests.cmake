# The export tests; gdk-pixbuf reads the written icons as a second, independent reader.
if(TARGET pvexport)
  pv_add_test_folder(export pvexport)
  if(TARGET pv_test_export)
    pkg_check_modules(gdkpixbuf REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
    target_link_libraries(pv_test_export PRIVATE PkgConfig::gdkpixbuf)
  endif()
endif()
