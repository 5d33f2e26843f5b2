# Runs one GoogleTest program, through EMULATOR when one is given, and passes only when the
# program exits with 0 and its own summary says that it ran at least one test and that
# every test it ran passed. A program that cannot start, or stops before its summary,
# fails. Usage: cmake [-DEMULATOR=RUNNER] -DPROGRAM=FILE -P run_gtest_program.cmake
cmake_minimum_required(VERSION 3.20)

execute_process(COMMAND ${EMULATOR} ${PROGRAM}
                RESULT_VARIABLE exit_code OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message("${output}${errors}")

set(problems)
if(NOT exit_code STREQUAL "0")
  list(APPEND problems "exit status ${exit_code}")
endif()
if(output MATCHES "(^|\n)\\[==========\\] ([0-9]+) tests? from [0-9]+ test suites? ran")
  set(ran ${CMAKE_MATCH_2})
else()
  set(ran 0)
  list(APPEND problems "no summary line")
endif()
set(passed 0)
if(output MATCHES "(^|\n)\\[  PASSED  \\] ([0-9]+) tests?")
  set(passed ${CMAKE_MATCH_2})
endif()
set(skipped 0)
if(output MATCHES "(^|\n)\\[  SKIPPED \\] ([0-9]+) tests?,")
  set(skipped ${CMAKE_MATCH_2})
endif()
math(EXPR accounted "${passed} + ${skipped}")
if(ran EQUAL 0)
  list(APPEND problems "no test ran")
elseif(NOT accounted EQUAL ran)
  list(APPEND problems "${passed} of ${ran} tests passed")
endif()
if(output MATCHES "(^|\n)\\[  FAILED  \\]")
  list(APPEND problems "a test failed")
endif()

if(problems)
  string(REPLACE ";" ", " problems "${problems}")
  message(FATAL_ERROR "${PROGRAM}: ${problems}")
endif()
message(STATUS "${PROGRAM}: ${passed} of ${ran} tests passed, ${skipped} skipped")
