# Checks that a Windows program imports no DLL beyond Windows' own: none of the toolchain's
# (libstdc++-6, libgcc_s_seh-1, libwinpthread-1), which a console started elsewhere would
# not find.
#   cmake -DOBJDUMP=<objdump for the target> -DPROGRAM=<program.exe> -P WindowsDllsTest.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT OBJDUMP)
  message("SKIPPED: windows_program_dlls: no objdump for the Windows target")
  return()
endif()

# Windows' own DLLs, and the API sets that stand for them.
set(windows_dll "^(kernel32|msvcrt|ucrtbase|user32|advapi32|shell32|ole32|ws2_32|api-ms-win-[a-z0-9-]+)\\.dll$")

execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} RESULT_VARIABLE result OUTPUT_VARIABLE dump
                ERROR_VARIABLE dump)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${PROGRAM} failed (${result}):\n${dump}")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${dump}")
if(NOT imports)
  message(FATAL_ERROR "${PROGRAM} imports no DLL at all: not a Windows program?\n${dump}")
endif()
set(foreign "")
foreach(import IN LISTS imports)
  string(REGEX REPLACE "^DLL Name: *" "" name "${import}")
  string(STRIP "${name}" name)
  string(TOLOWER "${name}" lower)
  if(NOT lower MATCHES "${windows_dll}")
    list(APPEND foreign ${name})
  endif()
endforeach()
if(foreign)
  list(JOIN foreign ", " foreign)
  message(FATAL_ERROR "${PROGRAM} needs DLLs that are not Windows' own: ${foreign}")
endif()
list(JOIN imports "; " imports)
message("ok: ${imports}")
