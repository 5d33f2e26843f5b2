# Fails unless the shared library LIBRARY exports exactly the symbols of EXPECTED (a list of
# names). ELF libraries are read with NM (nm -D), Windows DLLs (WINDOWS true) with OBJDUMP's
# export table.
#   cmake -DLIBRARY=FILE -DEXPECTED=NAME[;NAME...] -DNM=nm -DOBJDUMP=objdump -DWINDOWS=BOOL
#         -P check_exports.cmake
cmake_minimum_required(VERSION 3.20)

set(found)
if(WINDOWS)
  execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
  # The names follow the "[Ordinal/Name Pointer] Table" line, one "[ N] name" a line, up
  # to the first empty line.
  if(listing MATCHES "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(.*)")
    set(table "${CMAKE_MATCH_1}")
    string(FIND "${table}" "\n\n" table_end)
    if(table_end GREATER -1)
      string(SUBSTRING "${table}" 0 ${table_end} table)
    endif()
    string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" entries "${table}")
    foreach(entry IN LISTS entries)
      string(REGEX REPLACE "^\\[ *[0-9]+\\] " "" name "${entry}")
      list(APPEND found "${name}")
    endforeach()
  endif()
else()
  execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
  string(REGEX MATCHALL "[^\n]+" lines "${listing}")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" name "${line}")
    list(APPEND found "${name}")
  endforeach()
endif()
if(failed)
  message(FATAL_ERROR "cannot list the exports of ${LIBRARY}")
endif()

list(SORT found)
set(expected ${EXPECTED})
list(SORT expected)
if(NOT found STREQUAL expected)
  string(REPLACE ";" "\n  " found_text "${found}")
  string(REPLACE ";" "\n  " expected_text "${expected}")
  message(FATAL_ERROR "${LIBRARY} exports:\n  ${found_text}\nexpected exactly:\n  ${expected_text}")
endif()
message(STATUS "${LIBRARY} exports exactly: ${found}")
