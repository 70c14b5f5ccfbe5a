# Registers a GoogleTest executable's tests with CTest: one CTest test per test suite, which runs the
# suite's tests in one process (a process start under the sanitizers costs about as much as a small
# test), and one per instance of a parameterised suite (a name with a slash: each is a whole run of its
# own). The list is read from the built executable after each link.
#
#   pv_discover_tests(target [OWN_DISPLAY] [PROPERTIES name value ...])
#
# OWN_DISPLAY: the tests look at the screen; each process gets an X server of its own (tests/support/
# on-own-display), so that they can run beside other tests. The TIMEOUT property is a case's figure: a
# case that runs three times as long has hung and ends its process (cmake/PvTestList.cmake). Every process writes a
# GoogleTest XML report to <build>/gtest-results, which scripts/test counts; tests/support/run-suite runs
# it and writes the report itself when the process ends before it (a sanitizer report, a crash).
set(PV_TEST_LIST_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/PvTestList.cmake)
set(PV_TEST_RESULTS_DIR ${CMAKE_BINARY_DIR}/gtest-results)
# The cases each CTest test runs, one file per test (scripts/test-counts names those that did not run).
set(PV_TEST_CASES_DIR ${CMAKE_BINARY_DIR}/gtest-cases)

function(pv_discover_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 _pv "OWN_DISPLAY" "" "PROPERTIES")
  set(wrapper "")
  if(_pv_OWN_DISPLAY)
    set(wrapper ${PROJECT_SOURCE_DIR}/tests/support/on-own-display)
  endif()
  set(tests_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_tests.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  add_custom_command(
    TARGET ${target} POST_BUILD
    BYPRODUCTS "${tests_file}"
    COMMAND "${CMAKE_COMMAND}"
            -D "TEST_EXECUTABLE=$<TARGET_FILE:${target}>"
            -D "TEST_RUNNER=${PROJECT_SOURCE_DIR}/tests/support/run-suite"
            -D "TEST_CASES_DIR=${PV_TEST_CASES_DIR}"
            -D "TEST_WRAPPER=${wrapper}"
            -D "TEST_WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}"
            -D "TEST_PROPERTIES=${_pv_PROPERTIES}"
            -D "TEST_RESULTS_DIR=${PV_TEST_RESULTS_DIR}"
            -D "CTEST_FILE=${tests_file}"
            -P "${PV_TEST_LIST_SCRIPT}"
    VERBATIM)
  file(WRITE "${include_file}"
    "if(EXISTS \"${tests_file}\")\n"
    "  include(\"${tests_file}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
