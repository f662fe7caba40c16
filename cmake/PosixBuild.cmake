# Brings the POSIX build's programs that the Windows build's tests compare with up to date:
#   cmake -DPOSIX_BUILD=<dir> -P PosixBuild.cmake
# Fails, saying how to make one, where <dir> holds no configured POSIX build.
cmake_minimum_required(VERSION 3.25)

set(programs prunik extended_math_bits)
list(JOIN programs ", " named)
if(NOT EXISTS "${POSIX_BUILD}/CMakeCache.txt")
  message(FATAL_ERROR
          "the Windows build's output is compared with the POSIX build's programs (${named}) "
          "in ${POSIX_BUILD}, which holds no configured build: make it with "
          "cmake --preset dev && cmake --build --preset dev, or configure this build with "
          "-DPRUNIK_POSIX_BUILD=<a POSIX build with its tests>")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${POSIX_BUILD} --parallel 8 --target ${programs}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "building ${named} in ${POSIX_BUILD} failed (${result})")
endif()
