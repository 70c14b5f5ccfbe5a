# Run by pv_discover_tests (cmake/PvTests.cmake) after a test executable is linked: lists its tests and
# writes the CTest file with one test per suite, or per instance of a parameterised suite. Each test runs
# through tests/support/run-suite with the list of its cases (one file per test in TEST_CASES_DIR), so
# that the cases a crashed process did not reach are counted and named.
#   -D TEST_EXECUTABLE, TEST_RUNNER, TEST_WRAPPER (may be empty), TEST_WORKING_DIR, TEST_PROPERTIES,
#      TEST_RESULTS_DIR, TEST_CASES_DIR, CTEST_FILE
cmake_minimum_required(VERSION 3.25)

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${TEST_WORKING_DIR}"
  TIMEOUT 120
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${result}):\n${output}\n${errors}")
endif()

get_filename_component(exe_name "${TEST_EXECUTABLE}" NAME)
string(REGEX REPLACE "^pv_test_" "" short "${exe_name}")

# Hangs: tests/support/run-suite ends a process whose case has run three times a case's figure (the
# TIMEOUT property), however many cases the process has. A test's own waits go on while the programs they
# wait for still work, and give up long before that once those programs stop; the longest case, a whole
# designer's day, took about 600 s on a machine loaded to five times its processors. CTest's own limit for
# a process only stands behind run-suite: the whole CI run's time.
set(PV_HANG_FACTOR 3)
set(PV_PROCESS_LIMIT 2700)
set(properties "${TEST_PROPERTIES}")
set(timeout 0)
list(FIND properties TIMEOUT at)
if(at GREATER -1)
  math(EXPR at_value "${at} + 1")
  list(GET properties ${at_value} timeout)
  list(REMOVE_AT properties ${at_value} ${at})
endif()

set(hang 900)
if(timeout GREATER 0)
  math(EXPR hang "${timeout} * ${PV_HANG_FACTOR}")
endif()

# Groups: "name|filter|count|cases", in the order listed; the cases of a group are joined by commas.
set(groups "")
set(suite "")
set(count 0)
set(cases "")
macro(close_suite)
  if(NOT suite STREQUAL "" AND count GREATER 0)
    list(JOIN cases "," joined)
    list(APPEND groups "${short}:${suite}|${suite}.*|${count}|${joined}")
  endif()
  set(count 0)
  set(cases "")
endmacro()

# Comments (" # GetParam() = ...") may hold anything; test and suite names are identifiers and slashes.
string(REGEX REPLACE "[ ]+#[^\n]*" "" output "${output}")
string(REPLACE ";" "" output "${output}")
string(REPLACE "\n" ";" lines "${output}")
foreach(line IN LISTS lines)
  if(line MATCHES "^  +([^ ]+)$")
    set(test "${CMAKE_MATCH_1}")
    if(suite STREQUAL "" OR test MATCHES "^DISABLED_")
      continue()
    endif()
    if(suite MATCHES "/")
      list(APPEND groups "${short}:${suite}.${test}|${suite}.${test}|1|${suite}.${test}")
    else()
      math(EXPR count "${count} + 1")
      list(APPEND cases "${suite}.${test}")
    endif()
  elseif(line MATCHES "^([^ ]+)\\.$")
    close_suite()
    set(suite "${CMAKE_MATCH_1}")
    if(suite MATCHES "^DISABLED_")
      set(suite "")
    endif()
  endif()
endforeach()
close_suite()

set(script "")
set(index 0)
file(GLOB stale "${TEST_CASES_DIR}/${exe_name}.*.txt")
if(stale)
  file(REMOVE ${stale})
endif()
foreach(group IN LISTS groups)
  string(REPLACE "|" ";" parts "${group}")
  list(GET parts 0 name)
  list(GET parts 1 filter)
  list(GET parts 2 n)
  list(GET parts 3 joined)
  math(EXPR index "${index} + 1")
  set(xml "${TEST_RESULTS_DIR}/${exe_name}.${index}.xml")
  set(list_file "${TEST_CASES_DIR}/${exe_name}.${index}.txt")
  string(REPLACE "," "\n" lines "${joined}")
  file(WRITE "${list_file}" "${lines}\n")
  set(command "[==[${TEST_RUNNER}]==] --hang ${hang} [==[${list_file}]==] [==[${xml}]==] ")
  if(TEST_WRAPPER)
    string(APPEND command "[==[${TEST_WRAPPER}]==] ")
  endif()
  string(APPEND command "[==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==] [==[--gtest_output=xml:${xml}]==]")
  string(APPEND script "add_test([==[${name}]==] ${command})\n")
  set(props "WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==]")
  string(APPEND props " TIMEOUT ${PV_PROCESS_LIMIT}")
  foreach(p IN LISTS properties)
    string(APPEND props " [==[${p}]==]")
  endforeach()
  string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES ${props})\n")
endforeach()
file(WRITE "${CTEST_FILE}" "${script}")
