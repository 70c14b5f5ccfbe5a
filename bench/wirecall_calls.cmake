# The component classes and the page host are compiled in; the page script loads the built Wirecall.so.
file(GLOB _wire CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/components/wirecall/*.cpp)
list(FILTER _wire EXCLUDE REGEX "WirecallExports\\.cpp$")
target_sources(bench_wirecall_calls PRIVATE ${_wire}
  ${PROJECT_SOURCE_DIR}/components/wirecall/host/PageHost.cpp
  ${PROJECT_SOURCE_DIR}/components/wirecall/host/HostObjects.cpp)
target_compile_definitions(bench_wirecall_calls PRIVATE
  PV_SOURCE_DIR="${PROJECT_SOURCE_DIR}" PV_APP_DIR="${PV_APP_DIR}")
if(TARGET wirecall)
  add_dependencies(bench_wirecall_calls wirecall)
endif()
