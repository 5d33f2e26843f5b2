cmake_minimum_required(VERSION 3.20)

# Lists the symbols that LIBRARY exports and fails unless they are exactly the two data
# exports and two functions of namespace vku::support_info_impl. (That the functions are the
# ones the qrv tool resolves by name is checked by the export tests.) ELF libraries are read with
# nm, Windows DLLs with objdump's export table.

if(WINDOWS)
  execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
  string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(.*)" table "${listing}")
  set(table "${CMAKE_MATCH_1}")
  # The table ends at the first empty line.
  string(FIND "${table}" "\n\n" table_end)
  if(table_end GREATER -1)
    string(SUBSTRING "${table}" 0 ${table_end} table)
  endif()
  string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" entries "${table}")
  set(found)
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE "\\[ *[0-9]+\\] " "" name "${entry}")
    list(APPEND found "${name}")
  endforeach()
else()
  execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
  string(REGEX MATCHALL "[^\n]+" lines "${listing}")
  set(found)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" name "${line}")
    list(APPEND found "${name}")
  endforeach()
endif()

if(failed)
  message(FATAL_ERROR "cannot list the exports of ${LIBRARY}")
endif()
list(SORT found)
set(functions ${found})
list(FILTER functions INCLUDE REGEX "^_ZN3vku17support_info_impl")
list(LENGTH found count)
list(LENGTH functions function_count)
if(NOT count EQUAL 4 OR NOT function_count EQUAL 2
   OR NOT "qrv_support_info_impl_version" IN_LIST found
   OR NOT "qrv_support_info_impl_build_date" IN_LIST found)
  string(REPLACE ";" "\n  " found_text "${found}")
  message(FATAL_ERROR "${LIBRARY} exports:\n  ${found_text}\nexpected exactly the four library symbols")
endif()
message(STATUS "exports: ${found}")
