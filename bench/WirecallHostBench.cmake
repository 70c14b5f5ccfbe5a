# A benchmark that runs the built WirecallHost on the server page and script of the sources.
function(pv_wirecall_host_bench target)
  target_compile_definitions(${target} PRIVATE
    PV_SOURCE_DIR="${PROJECT_SOURCE_DIR}" PV_APP_DIR="${PV_APP_DIR}")
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/components/wirecall/WireProtocol.cpp)
  if(TARGET wirecall_host)
    add_dependencies(${target} wirecall_host)
  endif()
endfunction()
