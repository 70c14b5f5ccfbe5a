# The program's own widgets, on the headless backend.
if(TARGET pvwidgets)
  pv_add_test_folder(widgets pvwidgets)
endif()
