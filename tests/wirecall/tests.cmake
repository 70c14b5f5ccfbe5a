# The component sources are compiled in, so that tests reach the classes directly; the page host loads
# the built Wirecall.so for the page script's CreateObject.
pv_add_test_folder(wirecall)
if(TARGET pv_test_wirecall)
  file(GLOB _wire CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/components/wirecall/*.cpp)
  list(FILTER _wire EXCLUDE REGEX "WirecallExports\\.cpp$")
  target_sources(pv_test_wirecall PRIVATE ${_wire}
    ${PROJECT_SOURCE_DIR}/components/wirecall/host/PageHost.cpp
    ${PROJECT_SOURCE_DIR}/components/wirecall/host/HostObjects.cpp
    ${PROJECT_SOURCE_DIR}/components/sealbox/SealboxRemoteDb.cpp)
  if(TARGET wirecall)
    add_dependencies(pv_test_wirecall wirecall)
  endif()
  # Some tests run the host as its own process.
  if(TARGET wirecall_host)
    add_dependencies(pv_test_wirecall wirecall_host)
  endif()
endif()
