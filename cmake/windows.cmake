# What the Windows cross-build needs beyond the toolchain file: the header-only libraries
# from Debian's Linux packages, GoogleTest built with the cross compiler, the compiler's
# run-time DLLs beside the programs, and one CTest test per GoogleTest program.

if(ZELMAR_SANITIZE)
  message(FATAL_ERROR "ZELMAR_SANITIZE: mingw-w64 has no AddressSanitizer; sanitize the Linux build")
endif()

# Boost and nlohmann_json are header-only here. Their Linux CMake packages would add
# /usr/include, whose glibc headers break a mingw build, so the compiler sees a folder
# that holds only links to the two libraries' own header trees.
set(ZELMAR_WINDOWS_HEADERS ${CMAKE_BINARY_DIR}/windows-headers)
file(MAKE_DIRECTORY ${ZELMAR_WINDOWS_HEADERS})
foreach(tree boost nlohmann)
  if(NOT IS_DIRECTORY /usr/include/${tree})
    message(FATAL_ERROR "/usr/include/${tree} is missing: install libboost-dev and nlohmann-json3-dev")
  endif()
  file(CREATE_LINK /usr/include/${tree} ${ZELMAR_WINDOWS_HEADERS}/${tree} SYMBOLIC)
endforeach()

file(STRINGS ${ZELMAR_WINDOWS_HEADERS}/boost/version.hpp boost_version_line
     REGEX "^#define BOOST_VERSION [0-9]+$")
string(REGEX REPLACE ".* " "" boost_version "${boost_version_line}")
if(boost_version LESS 106700)
  message(FATAL_ERROR "Boost ${boost_version} is too old; 1.67 or later is needed")
endif()

add_library(Boost::headers INTERFACE IMPORTED)
set_target_properties(Boost::headers PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${ZELMAR_WINDOWS_HEADERS})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${ZELMAR_WINDOWS_HEADERS})

# libstdc++, libgcc and winpthread stay DLLs so that one C++ run-time serves every module
# and exceptions cross DLL boundaries (quillon.dll's hvxErrMsgTxt throws through the
# plug-in to its caller). Copy them beside the programs, where Windows looks first.
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE dll_path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${dll_path}" OR NOT EXISTS "${dll_path}")
    message(FATAL_ERROR "the compiler's run-time library ${dll} was not found")
  endif()
  file(COPY ${dll_path} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
endforeach()

if(ZELMAR_TESTS)
  # GoogleTest from Debian's source package, compiled by the cross compiler.
  set(ZELMAR_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to build for Windows")
  if(NOT EXISTS ${ZELMAR_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "${ZELMAR_GOOGLETEST_SOURCE} holds no GoogleTest sources: install googletest")
  endif()
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${ZELMAR_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

  # Every start of a program under Wine costs a fraction of a second, so each GoogleTest
  # program runs once as one CTest test, and its own summary decides the result.
  function(gtest_discover_tests target)
    add_test(NAME ${target}
      COMMAND ${CMAKE_COMMAND} "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
              -DPROGRAM=$<TARGET_FILE:${target}>
              -P ${PROJECT_SOURCE_DIR}/cmake/run_gtest_program.cmake
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    # A program hung under Wine fails instead of holding the test command.
    set_tests_properties(${target} PROPERTIES TIMEOUT 600)
  endfunction()

  add_test(NAME WindowsTestRunnerTrustsOnlyACompleteSummary
    COMMAND ${CMAKE_COMMAND} -DRUNNER=${PROJECT_SOURCE_DIR}/cmake/run_gtest_program.cmake
            -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}
            -P ${PROJECT_SOURCE_DIR}/cmake/tests/run_gtest_program_test.cmake)
endif()
