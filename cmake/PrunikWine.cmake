# Running the Windows build's tests under wine (see mingw-w64-x86_64.cmake).
#
# Every test runs in one wine prefix of the build tree's own, made once by the
# fixture test prunik_wine_prefix before any test that needs it. wine is kept
# quiet and headless: no debug channels, no display, and no offer to install
# Mono or Gecko (mscoree and mshtml disabled). Each test has a time limit, so
# that a wine that hangs fails its test and not the whole run.

set(PRUNIK_WINE_PREFIX ${PROJECT_BINARY_DIR}/wineprefix)
set(PRUNIK_WINE_ENVIRONMENT
    "WINEPREFIX=${PRUNIK_WINE_PREFIX}"
    "WINEDEBUG=-all"
    "WINEDLLOVERRIDES=mscoree,mshtml="
    "DISPLAY="
    "WAYLAND_DISPLAY=")
# Seconds for the prefix's creation, for any one test under wine, and for
# which the wine server stays up with no program left.
set(PRUNIK_WINE_PREFIX_TIMEOUT 300)
set(PRUNIK_WINE_TEST_TIMEOUT 180)
set(PRUNIK_WINE_IDLE 30)

# The command that starts a Windows program of this build, as one string.
string(JOIN " " PRUNIK_WINE_COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR})
find_program(PRUNIK_WINESERVER wineserver REQUIRED)

# The fixture that readies the prefix and its wine server, and the one that
# stops the server after the tests. Called once, from tests/.
function(prunik_add_wine_prefix_test)
  add_test(NAME prunik_wine_prefix
           COMMAND ${CMAKE_COMMAND} "-DPRUNIK_WINE=${PRUNIK_WINE_COMMAND}"
                   "-DPRUNIK_WINESERVER=${PRUNIK_WINESERVER}"
                   "-DPRUNIK_WINE_PREFIX=${PRUNIK_WINE_PREFIX}"
                   "-DPRUNIK_WINE_PREFIX_TIMEOUT=${PRUNIK_WINE_PREFIX_TIMEOUT}"
                   "-DPRUNIK_WINE_IDLE=${PRUNIK_WINE_IDLE}"
                   -P ${PROJECT_SOURCE_DIR}/cmake/WinePrefix.cmake)
  set_tests_properties(prunik_wine_prefix PROPERTIES
                       FIXTURES_SETUP prunik_wine
                       ENVIRONMENT "${PRUNIK_WINE_ENVIRONMENT}"
                       TIMEOUT ${PRUNIK_WINE_PREFIX_TIMEOUT})
  # Ends the wine programs of this prefix that are still running, and its server.
  add_test(NAME prunik_wine_stop COMMAND ${PRUNIK_WINESERVER} -k)
  set_tests_properties(prunik_wine_stop PROPERTIES
                       FIXTURES_CLEANUP prunik_wine
                       ENVIRONMENT "${PRUNIK_WINE_ENVIRONMENT}"
                       TIMEOUT 60)
endfunction()

# Runs an already registered test under wine's environment, after the prefix.
function(prunik_wine_test name)
  set_tests_properties(${name} PROPERTIES
                       FIXTURES_REQUIRED prunik_wine
                       ENVIRONMENT "${PRUNIK_WINE_ENVIRONMENT}"
                       TIMEOUT ${PRUNIK_WINE_TEST_TIMEOUT})
endfunction()
