# Run by pv_discover_tests (cmake/PvTests.cmake) after a test executable is linked: lists its tests and
# writes the CTest file with one test per suite, or per instance of a parameterised suite.
#   -D TEST_EXECUTABLE, TEST_WRAPPER (may be empty), TEST_WORKING_DIR, TEST_PROPERTIES, TEST_RESULTS_DIR,
#      CTEST_FILE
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

# The per-test limit, scaled below by the number of tests a process runs.
set(properties "${TEST_PROPERTIES}")
set(timeout 0)
list(FIND properties TIMEOUT at)
if(at GREATER -1)
  math(EXPR at_value "${at} + 1")
  list(GET properties ${at_value} timeout)
  list(REMOVE_AT properties ${at_value} ${at})
endif()

# Groups: "name|filter|count", in the order listed.
set(groups "")
set(suite "")
set(count 0)
macro(close_suite)
  if(NOT suite STREQUAL "" AND count GREATER 0)
    list(APPEND groups "${short}:${suite}|${suite}.*|${count}")
  endif()
  set(count 0)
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
      list(APPEND groups "${short}:${suite}.${test}|${suite}.${test}|1")
    else()
      math(EXPR count "${count} + 1")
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
foreach(group IN LISTS groups)
  string(REPLACE "|" ";" parts "${group}")
  list(GET parts 0 name)
  list(GET parts 1 filter)
  list(GET parts 2 n)
  math(EXPR index "${index} + 1")
  set(xml "${TEST_RESULTS_DIR}/${exe_name}.${index}.xml")
  set(command "")
  if(TEST_WRAPPER)
    string(APPEND command "[==[${TEST_WRAPPER}]==] ")
  endif()
  string(APPEND command "[==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==] [==[--gtest_output=xml:${xml}]==]")
  string(APPEND script "add_test([==[${name}]==] ${command})\n")
  set(props "WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==]")
  if(timeout GREATER 0)
    math(EXPR limit "${timeout} * ${n}")
    string(APPEND props " TIMEOUT ${limit}")
  endif()
  foreach(p IN LISTS properties)
    string(APPEND props " [==[${p}]==]")
  endforeach()
  string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES ${props})\n")
endforeach()
file(WRITE "${CTEST_FILE}" "${script}")
