# Refuses, at configure time, a compiler whose long double has no 64-bit significand.
#
# The printed digits are those of the x87 80-bit format: every formula is evaluated in long
# double (elementary/Extended.h) and rounded once to double when stored, so another format
# changes the last digits on the screens. g++ and clang++ for x86 and x86-64 have it, on Linux
# and with mingw-w64 alike; MSVC's long double is double, and other targets (ARM, PowerPC,
# RISC-V, s390x) have a double or a 128-bit format. With PRUNIK_ALLOW_OTHER_LONG_DOUBLE=ON such
# a compiler is accepted with a warning.

include(CheckCXXSourceCompiles)

option(PRUNIK_ALLOW_OTHER_LONG_DOUBLE
       "Build even where long double has no 64-bit significand: the printed digits will differ"
       OFF)

function(prunik_check_long_double)
  # The check compiles with the flags of the build itself, those of its build type included.
  if(CMAKE_BUILD_TYPE)
    set(CMAKE_TRY_COMPILE_CONFIGURATION ${CMAKE_BUILD_TYPE})
    string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
    set(config_flags "${CMAKE_CXX_FLAGS_${config}}")
  endif()
  # A result is kept only for the compiler and flags it was found with: a build folder
  # configured again with, say, -mlong-double-64 is checked again.
  set(inputs "${CMAKE_CXX_COMPILER}|${CMAKE_CXX_COMPILER_TARGET}|${CMAKE_CXX_FLAGS}|${config_flags}")
  if(NOT inputs STREQUAL "${PRUNIK_LONG_DOUBLE_CHECKED_WITH}")
    unset(PRUNIK_LONG_DOUBLE_HAS_64_BIT_SIGNIFICAND CACHE)
  endif()
  check_cxx_source_compiles(
    "#include <cfloat>
    static_assert(LDBL_MANT_DIG == 64, \"long double is not the x87 80-bit format\");
    int main() { return 0; }"
    PRUNIK_LONG_DOUBLE_HAS_64_BIT_SIGNIFICAND)
  set(PRUNIK_LONG_DOUBLE_CHECKED_WITH "${inputs}" CACHE INTERNAL
      "The compiler and flags that the long double check was made with")
  if(PRUNIK_LONG_DOUBLE_HAS_64_BIT_SIGNIFICAND)
    return()
  endif()

  set(compiler "${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION} (${CMAKE_CXX_COMPILER})")
  string(STRIP "${CMAKE_CXX_FLAGS} ${config_flags}" flags)
  if(flags)
    string(APPEND compiler " with the flags \"${flags}\"")
  endif()
  set(why
      "Prunik evaluates every formula in long double and prints digits that rely on its "
      "64-bit significand, the x87 80-bit format of x86 and x86-64, which this compiler's "
      "long double (LDBL_MANT_DIG != 64) does not have. MSVC's long double is double, and "
      "non-x86 targets (ARM, PowerPC, RISC-V, s390x) have a double or a 128-bit format. ")
  if(PRUNIK_ALLOW_OTHER_LONG_DOUBLE)
    string(CONCAT text "${compiler}: long double has no 64-bit significand. " ${why}
           "Building anyway, as PRUNIK_ALLOW_OTHER_LONG_DOUBLE is ON: the printed digits "
           "will differ from those of the x86 builds, and the tests that compare them fail.")
    message(WARNING "${text}")
  else()
    string(CONCAT text "${compiler}: long double has no 64-bit significand. " ${why}
           "Use g++ or clang++ for x86 or x86-64 (on Windows, MSYS2's MinGW-w64 g++, or the "
           "windows preset from Linux), or configure with "
           "-DPRUNIK_ALLOW_OTHER_LONG_DOUBLE=ON to build anyway with digits that differ.")
    message(FATAL_ERROR "${text}")
  endif()
endfunction()

prunik_check_long_double()
