# Configures the project in scratch build folders, with and without a long double that has a
# 64-bit significand, and checks that the configure refuses the one without unless
# PRUNIK_ALLOW_OTHER_LONG_DOUBLE is ON:
#   cmake -DSOURCE_DIR=<dir> -DSCRATCH_DIR=<dir> -DGENERATOR=<generator> -DMAKE_PROGRAM=<path>
#         -DCXX_COMPILER=<path> -DCXX_FLAGS=<flags> -DSIMULATION=<flags>
#         -DCOMPILER=<the compiler as the refusal names it> -P LongDoubleCheckTest.cmake
# SIMULATION: the flags that make long double a double; empty when the compiler's long double
# has no 64-bit significand as it is (the steps that need one that has are left out), NONE
# when neither holds (the test is skipped).
cmake_minimum_required(VERSION 3.25)

if(SIMULATION STREQUAL "NONE")
  message("SKIPPED: long_double_check: ${COMPILER} has no flag that makes long double a double")
  return()
endif()

set(refused_why "long double has no 64-bit significand.")
set(refused_hint "-DPRUNIK_ALLOW_OTHER_LONG_DOUBLE=ON")
set(allowed "the printed digits will differ")

# Steps, in order, each: what, build folder, flags ("plain", "simulated", or "release" with the
# simulation in the Release build type's flags alone), opt-in, outcome ("ok", "refused" or
# "warned"). For a compiler that fails as it is, only the "simulated" steps are made.
set(steps
    "a long double with a 64-bit significand|first|plain|OFF|ok"
    "the same folder configured again with long double as double|first|simulated|OFF|refused"
    "a new folder with long double as double|second|simulated|OFF|refused"
    "the same with PRUNIK_ALLOW_OTHER_LONG_DOUBLE=ON|second|simulated|ON|warned"
    "back to a 64-bit significand, the opt-in still ON|second|plain|ON|ok"
    "long double as double in the build type's flags|third|release|OFF|refused")

file(REMOVE_RECURSE ${SCRATCH_DIR})
set(failures 0)
foreach(step IN LISTS steps)
  string(REPLACE "|" ";" fields "${step}")
  list(GET fields 0 what)
  list(GET fields 1 folder)
  list(GET fields 2 kind)
  list(GET fields 3 allow)
  list(GET fields 4 outcome)
  if(NOT kind STREQUAL "simulated" AND SIMULATION STREQUAL "")
    continue()
  endif()
  set(flags "${CXX_FLAGS}")
  set(build_type "")
  if(kind STREQUAL "simulated")
    string(STRIP "${flags} ${SIMULATION}" flags)
  elseif(kind STREQUAL "release")
    set(build_type -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 ${SIMULATION}")
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${SCRATCH_DIR}/${folder} -G ${GENERATOR}
            "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
            "-DCMAKE_CXX_FLAGS=${flags}" ${build_type} "-DPRUNIK_ALLOW_OTHER_LONG_DOUBLE=${allow}"
            -DBUILD_TESTING=OFF -DPRUNIK_BUILD_BENCH=OFF
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output ERROR_VARIABLE output)
  list(JOIN build_type " " shown)
  string(STRIP "${flags} ${shown}" shown)
  # CMake wraps its messages: compare with every run of blanks and line ends as one blank.
  string(REGEX REPLACE "[ \n]+" " " flat "${output}")
  set(problems "")
  if(outcome STREQUAL "refused")
    if(result EQUAL 0)
      list(APPEND problems "the configure succeeded")
    endif()
    foreach(text IN ITEMS "CMake Error" "${COMPILER}" "${refused_why}" "${refused_hint}")
      string(FIND "${flat}" "${text}" at)
      if(at EQUAL -1)
        list(APPEND problems "no \"${text}\"")
      endif()
    endforeach()
  else()
    if(NOT result EQUAL 0)
      list(APPEND problems "the configure failed (${result})")
    endif()
    string(FIND "${flat}" "${refused_why}" at)
    if(outcome STREQUAL "warned")
      string(FIND "${flat}" "CMake Warning" warning)
      string(FIND "${flat}" "${allowed}" digits)
      if(at EQUAL -1 OR warning EQUAL -1 OR digits EQUAL -1)
        list(APPEND problems "no warning that ${allowed}")
      endif()
    elseif(NOT at EQUAL -1)
      list(APPEND problems "a message on long double")
    endif()
  endif()
  if(problems)
    list(JOIN problems "; " problems)
    message("FAILED: ${what} (${shown}): ${problems}\n${output}")
    math(EXPR failures "${failures} + 1")
  else()
    message("ok: ${what} (${shown})")
  endif()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} step(s) failed")
endif()
