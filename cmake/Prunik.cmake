# Build settings shared by every target of the project.

# The printed results depend on the exact order and rounding of every
# floating-point operation: no contraction into fused multiply-adds and
# never -ffast-math.
#
# With PRUNIK_FUZZ every target also gets libFuzzer's coverage, so that the
# fuzzer sees the branches of the libraries it links; only the fuzzer itself
# links libFuzzer's runtime (-fsanitize=fuzzer), in tests/fuzz/.
if(PRUNIK_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "PRUNIK_FUZZ needs clang++ (CMAKE_CXX_COMPILER=clang++)")
endif()
function(prunik_target_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -ffp-contract=off)
  if(PRUNIK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(PRUNIK_SANITIZE OR PRUNIK_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined
                                             -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(PRUNIK_FUZZ)
    # Without the stack depth's feature: the depth libFuzzer reads moves with where the stack
    # begins, which differs from run to run, and the inputs a seeded run keeps would differ too.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link
                                             -fno-sanitize-coverage=stack-depth)
  endif()
endfunction()

# The include boundaries. Headers are included by their path from the source root
# ("geometry/Section.h"), but no target sees the whole root: each folder is exported through a
# folder of the build that holds it alone, build/include/<folder>/<folder>, a link to the source
# folder, and a target sees the folders of the targets it links and its own. An include of a
# folder the target doesn't link fails to compile (tests/boundaries shows it).
#   prunik_export_folder(<target> <PUBLIC|PRIVATE|INTERFACE> <folder from the source root>)
function(prunik_export_folder target scope folder)
  string(REPLACE "/" "_" key "${folder}")
  set(root ${PROJECT_BINARY_DIR}/include/${key})
  if(NOT IS_DIRECTORY ${root}/${folder})
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} RESULT linked SYMBOLIC)
    # A copy would go stale as the headers change: without links there is no build.
    if(NOT linked EQUAL 0)
      message(FATAL_ERROR "can't link ${root}/${folder} to ${PROJECT_SOURCE_DIR}/${folder}: "
                          "${linked}; the build needs symbolic links (on Windows: developer mode)")
    endif()
  endif()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# The folder of the CMakeLists.txt being read, from the source root.
function(prunik_current_folder variable)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(${variable} ${folder} PARENT_SCOPE)
endfunction()

# One static library per subsystem, exporting its own folder's headers.
function(prunik_add_library name)
  add_library(${name} STATIC ${ARGN})
  prunik_current_folder(folder)
  prunik_export_folder(${name} PUBLIC ${folder})
  prunik_target_options(${name})
endfunction()

# GoogleTest: the installed package when there is one, else its sources.
# Called once, from tests/, whose subdirectories see the targets.
macro(prunik_find_gtest)
  find_package(GTest QUIET)
  if(NOT GTest_FOUND)
    if(NOT EXISTS /usr/src/googletest/CMakeLists.txt)
      message(FATAL_ERROR "GoogleTest not found: install it (Debian: libgtest-dev; MSYS2: "
                          "mingw-w64-x86_64-gtest), or configure with -DBUILD_TESTING=OFF")
    endif()
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    # Recent GoogleTest sources define the namespaced names themselves.
    if(NOT TARGET GTest::gtest_main)
      add_library(GTest::gtest_main ALIAS gtest_main)
      add_library(GTest::gtest ALIAS gtest)
    endif()
  endif()
endmacro()

# The Windows build runs its tests under wine, CTest's emulator for it.
set(PRUNIK_WINE_TESTS OFF)
if(WIN32 AND CMAKE_CROSSCOMPILING)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set(PRUNIK_WINE_TESTS ON)
    include(${CMAKE_CURRENT_LIST_DIR}/PrunikWine.cmake)
  else()
    message(WARNING "no wine found: the Windows tests are built but can't be run here")
  endif()
endif()

# Some of the Windows build's tests compare its output with that of the POSIX build's programs
# (prunik, extended_math_bits), from a POSIX build of their own: PRUNIK_POSIX_BUILD, the dev
# preset's build/ unless told otherwise. The fixture test prunik_posix_build brings those
# programs up to date there before any test that needs them, and fails, naming the folder,
# where there is no such build.
if(PRUNIK_WINE_TESTS)
  set(PRUNIK_POSIX_BUILD ${PROJECT_SOURCE_DIR}/build CACHE PATH
      "The POSIX build whose programs the Windows build's output is compared with")
  if(NOT EXISTS ${PRUNIK_POSIX_BUILD}/CMakeCache.txt)
    message(WARNING "no POSIX build in ${PRUNIK_POSIX_BUILD}: the tests that compare with it "
                    "will fail until it is made (cmake --preset dev)")
  endif()
endif()

# The fixture that builds the POSIX programs; called once, from tests/.
function(prunik_add_posix_build_test)
  add_test(NAME prunik_posix_build
           COMMAND ${CMAKE_COMMAND} "-DPOSIX_BUILD=${PRUNIK_POSIX_BUILD}"
                   -P ${PROJECT_SOURCE_DIR}/cmake/PosixBuild.cmake)
  set_tests_properties(prunik_posix_build PROPERTIES FIXTURES_SETUP prunik_posix_build
                       TIMEOUT 600)
endfunction()

# Declares that an already registered test runs a program of PRUNIK_POSIX_BUILD.
function(prunik_needs_posix_build name)
  set_property(TEST ${name} APPEND PROPERTY FIXTURES_REQUIRED prunik_posix_build)
endfunction()

# One test executable per subsystem, registered with CTest:
#   prunik_add_test(<name> SOURCES <files...> LIBS <libraries...>)
function(prunik_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  prunik_current_folder(folder)
  prunik_export_folder(${name} PRIVATE ${folder})
  prunik_target_options(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main)
  if(PRUNIK_WINE_TESTS)
    # Under wine through run-under-wine, which tells wine's rare failures to start from the test's.
    add_test(NAME ${name}
             COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/run-under-wine ${CMAKE_CROSSCOMPILING_EMULATOR}
                     $<TARGET_FILE:${name}>)
    prunik_wine_test(${name})
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
endfunction()
