# Initial cache of the fuzzing configuration:
#   cmake -C fuzz/fuzz-config.cmake -S . -B BUILD && cmake --build BUILD --target fuzzers
# Every library is built with clang, AddressSanitizer, UndefinedBehaviorSanitizer
# and libFuzzer's coverage instrumentation; the targets link libFuzzer itself.
# The standard library's own checks catch an element read past a vector's end.
set(CMAKE_C_COMPILER clang-14 CACHE STRING "")
set(CMAKE_CXX_COMPILER clang++-14 CACHE STRING "")
set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "")
set(ZELMAR_FUZZ ON CACHE BOOL "")
set(ZELMAR_TESTS OFF CACHE BOOL "")
set(sanitizers "-fsanitize=fuzzer-no-link,address,undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer")
set(CMAKE_C_FLAGS "${sanitizers}" CACHE STRING "")
set(CMAKE_CXX_FLAGS "${sanitizers} -D_GLIBCXX_ASSERTIONS -D_GLIBCXX_SANITIZE_VECTOR" CACHE STRING "")
set(CMAKE_EXE_LINKER_FLAGS "-fsanitize=address,undefined,float-cast-overflow" CACHE STRING "")
set(CMAKE_SHARED_LINKER_FLAGS "-fsanitize=address,undefined,float-cast-overflow" CACHE STRING "")
