# Readies wine for the Windows build's tests:
#   cmake -DPRUNIK_WINE=<wine> -DPRUNIK_WINESERVER=<wineserver> -DPRUNIK_WINE_PREFIX=<dir>
#         -DPRUNIK_WINE_PREFIX_TIMEOUT=<s> -DPRUNIK_WINE_IDLE=<s> -P WinePrefix.cmake
# WINEDEBUG, WINEDLLOVERRIDES and DISPLAY come from the environment (see
# PrunikWine.cmake).
#
# 1. Makes the prefix, once: a prefix already made is kept, and one that wine
#    failed to finish is removed, so that the next run starts it afresh.
# 2. Starts the prefix's wine server and its service processes, with their
#    standard streams on /dev/null, and keeps them up while the tests run (the
#    server ends PRUNIK_WINE_IDLE seconds after the last program, or when the
#    cleanup test stops it). Left to the tests, the server and the services
#    would be started by whichever test comes first, and would hold that
#    test's output pipes open until the last wine program of the run ended:
#    CTest would wait that long for the test.
cmake_minimum_required(VERSION 3.25)

set(ENV{WINEPREFIX} "${PRUNIK_WINE_PREFIX}")
separate_arguments(wine UNIX_COMMAND "${PRUNIK_WINE}")

# wine writes the registry files last: a prefix with them is complete.
if(EXISTS "${PRUNIK_WINE_PREFIX}/system.reg" AND EXISTS "${PRUNIK_WINE_PREFIX}/user.reg")
  message(STATUS "wine prefix ${PRUNIK_WINE_PREFIX} is there")
else()
  string(TIMESTAMP started "%s")
  execute_process(COMMAND ${wine} wineboot -i
                  TIMEOUT ${PRUNIK_WINE_PREFIX_TIMEOUT}
                  RESULT_VARIABLE result
                  OUTPUT_VARIABLE output ERROR_VARIABLE output)
  # wineboot returns while the wine server is still finishing the prefix.
  if(result EQUAL 0)
    execute_process(COMMAND ${PRUNIK_WINESERVER} -w
                    TIMEOUT ${PRUNIK_WINE_PREFIX_TIMEOUT}
                    RESULT_VARIABLE result)
  endif()
  string(TIMESTAMP finished "%s")
  math(EXPR seconds "${finished} - ${started}")
  if(NOT result EQUAL 0 OR NOT EXISTS "${PRUNIK_WINE_PREFIX}/system.reg")
    file(REMOVE_RECURSE "${PRUNIK_WINE_PREFIX}")
    message(FATAL_ERROR "wineboot failed (${result}) after ${seconds} s:\n${output}")
  endif()
  message(STATUS "wine prefix ${PRUNIK_WINE_PREFIX} made in ${seconds} s")
endif()

# The server puts itself in the background; a first program starts the services.
execute_process(COMMAND ${PRUNIK_WINESERVER} -p${PRUNIK_WINE_IDLE}
                INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null
                TIMEOUT 60)
execute_process(COMMAND ${wine} cmd.exe /c exit 0
                INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null
                TIMEOUT ${PRUNIK_WINE_PREFIX_TIMEOUT}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "wine can't run a program in ${PRUNIK_WINE_PREFIX} (${result})")
endif()
