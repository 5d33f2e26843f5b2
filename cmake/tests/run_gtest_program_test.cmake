# Feeds run_gtest_program.cmake (RUNNER) the outputs and exit statuses of scripted test
# programs and checks which of them it passes: only a program that exits with 0 and whose
# summary accounts for every test it ran, at least one.
#   cmake -DRUNNER=FILE -DWORK_DIR=DIR -P run_gtest_program_test.cmake
cmake_minimum_required(VERSION 3.20)

set(ran2 "[==========] 2 tests from 1 test suite ran. (3 ms total)\n")
set(failures)
function(check name expected status output)
  file(WRITE ${WORK_DIR}/${name}.sh "printf '%s' '${output}'\nexit ${status}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DEMULATOR=sh -DPROGRAM=${WORK_DIR}/${name}.sh -P ${RUNNER}
                  RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
  if(result EQUAL 0)
    set(got pass)
  else()
    set(got fail)
  endif()
  if(NOT got STREQUAL expected)
    set(failures "${failures}\n  ${name}: expected ${expected}, got ${got}" PARENT_SCOPE)
  endif()
endfunction()

check(AllPassed pass 0 "[==========] Running 2 tests\n${ran2}[  PASSED  ] 2 tests.\n")
check(OneSkipped pass 0 "${ran2}[  PASSED  ] 1 test.\n[  SKIPPED ] 1 test, listed below:\n")
check(NoOutput fail 0 "")
check(CrashedAfterTheSummary fail 3 "${ran2}[  PASSED  ] 2 tests.\n")
check(StoppedBeforeTheSummary fail 0 "[ RUN      ] Suite.Case\n")
check(OneFailed fail 0 "${ran2}[  PASSED  ] 1 test.\n[  FAILED  ] 1 test, listed below:\n")
check(FewerPassedThanRan fail 0 "${ran2}[  PASSED  ] 1 test.\n")
check(NoTestRan fail 0 "[==========] 0 tests from 0 test suites ran. (0 ms total)\n[  PASSED  ] 0 tests.\n")

if(failures)
  message(FATAL_ERROR "run_gtest_program.cmake judged wrongly:${failures}")
endif()
