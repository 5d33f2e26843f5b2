# Runs PROGRAM --json MODEL (through EMULATOR when one is given) and passes only when its
# standard output equals EXPECTED byte for byte and the exit status is STATUS.
# Usage: cmake [-DEMULATOR=RUNNER] -DPROGRAM=FILE -DMODEL=FILE -DEXPECTED=FILE -DSTATUS=N
#              -DACTUAL=FILE -P compare_report.cmake
cmake_minimum_required(VERSION 3.20)

execute_process(COMMAND ${EMULATOR} ${PROGRAM} --json ${MODEL}
                RESULT_VARIABLE exit_code OUTPUT_FILE ${ACTUAL} ERROR_VARIABLE errors)
if(NOT exit_code STREQUAL STATUS)
  message(FATAL_ERROR "exit status ${exit_code}, expected ${STATUS}: ${errors}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${ACTUAL} ${EXPECTED} RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "the report in ${ACTUAL} differs from ${EXPECTED}; if the change of "
                      "behaviour is intended, regenerate it (see README)")
endif()
