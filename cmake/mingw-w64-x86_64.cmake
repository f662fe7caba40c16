# Cross build for 64-bit Windows with mingw-w64 (Debian's g++-mingw-w64-x86-64).
# The posix-threads variant of the compiler is used: its libstdc++ has
# std::thread and std::mutex, which GoogleTest's sources use. Everything is
# linked statically, so prunik.exe needs no DLL beyond Windows' own.
# The tests run under wine through CTest's cross-compiling emulator.
#
# long double is the x87 80-bit format here, as on Linux. Windows starts a
# program's threads with the x87 precision control at 53 bits; the mingw-w64
# runtime's start-up resets it with fninit (_fpreset from CRT_fp10.o, linked
# by default) to the full 64 bits before main. Linking CRT_fp8.o instead would
# round every extended result to 53 bits: tests/geometry/ExtendedTest.cpp
# fails then.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PRUNIK_MINGW_TRIPLE x86_64-w64-mingw32)
find_program(CMAKE_CXX_COMPILER NAMES ${PRUNIK_MINGW_TRIPLE}-g++-posix ${PRUNIK_MINGW_TRIPLE}-g++
             REQUIRED)
# GoogleTest's project enables C as well.
find_program(CMAKE_C_COMPILER NAMES ${PRUNIK_MINGW_TRIPLE}-gcc-posix ${PRUNIK_MINGW_TRIPLE}-gcc
             REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${PRUNIK_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PRUNIK_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No libgcc, libstdc++ or winpthread DLLs beside the program.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# wine runs the test executables. WINEPREFIX and WINEDEBUG come from the
# tests' environment (see tests/CMakeLists.txt).
find_program(PRUNIK_WINE NAMES wine wine64)
if(PRUNIK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PRUNIK_WINE})
endif()
