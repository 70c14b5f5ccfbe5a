# Precompiled headers: the standard headers (and GoogleTest for the tests) that nearly every file of ours
# includes are compiled once per build instead of once per file. A precompiled header serves only
# files compiled with the same flags, so there are three: libraries (position-independent code),
# programs (position-independent executables) and tests; every C++ target reuses the one that fits.
# Only standard and GoogleTest headers go in, so that a change to our own headers rebuilds only the
# files that include them.
#
#   pv_precompile_headers()   at the end of the top-level CMakeLists.txt, after every target exists
option(PV_PCH "Compile the common standard headers once per build" ON)

set(PV_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
  <exception> <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <set> <span>
  <sstream> <stdexcept> <string> <string_view> <unordered_map> <utility> <variant> <vector>)

function(_pv_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _pv_targets_below(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(pv_precompile_headers)
  if(NOT PV_PCH)
    return()
  endif()
  _pv_targets_below(${PROJECT_SOURCE_DIR} targets)
  set(source ${CMAKE_BINARY_DIR}/pv_pch.cpp)
  file(WRITE ${source} "")
  # Libraries: -fPIC.
  add_library(pv_pch_lib OBJECT ${source})
  target_precompile_headers(pv_pch_lib PRIVATE ${PV_PCH_HEADERS})
  # Programs and tests: -fPIE, as CMake compiles executables.
  set(pchs pv_pch_lib pv_pch_exe)
  add_library(pv_pch_exe OBJECT ${source})
  target_precompile_headers(pv_pch_exe PRIVATE ${PV_PCH_HEADERS})
  # Builds without tests (benchmarks, fuzz targets) have no GoogleTest.
  if(TARGET GTest::gtest)
    add_library(pv_pch_test OBJECT ${source})
    target_precompile_headers(pv_pch_test PRIVATE ${PV_PCH_HEADERS} <gtest/gtest.h>)
    target_link_libraries(pv_pch_test PRIVATE GTest::gtest)
    list(APPEND pchs pv_pch_test)
  endif()
  foreach(pch IN LISTS pchs)
    if(NOT pch STREQUAL "pv_pch_lib")
      set_target_properties(${pch} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
      target_compile_options(${pch} PRIVATE -fPIE)
    endif()
    # A precompiled header and its users must agree on -pthread, which some libraries' flags bring
    # (GLib's); all of them are compiled with it (it only defines _REENTRANT).
    target_compile_options(${pch} PRIVATE -pthread)
  endforeach()

  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    get_target_property(pic ${t} POSITION_INDEPENDENT_CODE)
    get_target_property(own_options ${t} COMPILE_OPTIONS)
    get_target_property(visibility ${t} CXX_VISIBILITY_PRESET)
    get_target_property(sources ${t} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.(cpp|cc|cxx)$")
    # Targets with flags of their own (the fuzz targets and the libraries they instrument, the components
    # with hidden symbols) keep none.
    if(NOT sources OR NOT pic OR t MATCHES "^(fuzz_|pv_pch_)" OR own_options MATCHES "sanitize=fuzzer"
       OR visibility STREQUAL "hidden")
      continue()
    endif()
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      target_compile_options(${t} PRIVATE -pthread)
    endif()
    if(type STREQUAL "EXECUTABLE")
      if(t MATCHES "^pv_test_" AND TARGET pv_pch_test)
        target_precompile_headers(${t} REUSE_FROM pv_pch_test)
      else()
        target_precompile_headers(${t} REUSE_FROM pv_pch_exe)
      endif()
    elseif(type MATCHES "^(STATIC|SHARED|MODULE|OBJECT)_LIBRARY$")
      target_precompile_headers(${t} REUSE_FROM pv_pch_lib)
    endif()
  endforeach()
endfunction()
