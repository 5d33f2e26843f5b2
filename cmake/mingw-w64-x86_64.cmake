# Cross-build for 64-bit Windows with Debian's mingw-w64 compilers (the posix-thread
# variant, whose libstdc++ has std::thread and std::mutex). Test programs run under Wine.
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZELMAR_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZELMAR_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZELMAR_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZELMAR_MINGW_TRIPLET}-windres)

# Libraries and headers come from the mingw tree only, never from the Linux system;
# the few header-only libraries that the build needs are added by cmake/windows.cmake.
set(CMAKE_FIND_ROOT_PATH /usr/${ZELMAR_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CTest and test discovery start Windows programs through this.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
