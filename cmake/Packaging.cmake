# What `cmake --install` puts where, and the packages CPack makes of it.
#
# POSIX: bin/prunik, share/man/man1/prunik.1, and README.md and user-guide.md in
# share/doc/prunik under the prefix, packed as prunik-<version>-<system>-<processor>.tar.gz.
# Windows: prunik.exe, USER-GUIDE.txt (the user's guide as plain text) and RUNNING-WINDOWS.txt
# side by side, packed as prunik-<version>-windows-<processor>.zip, whose top folder is the
# whole program; the README, which is about building, stays out. The packages carry the
# project's version. They are made by the release presets, a Release build of the program alone
# (no tests, no benchmarks, warnings not errors), into build-release/packages and
# build-release-windows/packages:
#   cmake --workflow --preset release            (configure, build, package)
#   cmake --workflow --preset release-windows    (the same with mingw-w64)
# The test builds run the same rules (e2e_package), but their packages are not the ones given out.

include(GNUInstallDirs)

# The package's name, also its top folder's: prunik-1.0.0-linux-x86_64, with x86_64 whatever
# the host calls it (Windows says AMD64).
string(TOLOWER ${CMAKE_SYSTEM_NAME} PRUNIK_PACKAGE_SYSTEM)
string(TOLOWER ${CMAKE_SYSTEM_PROCESSOR} PRUNIK_PACKAGE_PROCESSOR)
if(PRUNIK_PACKAGE_PROCESSOR STREQUAL "amd64")
  set(PRUNIK_PACKAGE_PROCESSOR x86_64)
endif()
set(CPACK_PACKAGE_FILE_NAME
    ${PROJECT_NAME}-${PROJECT_VERSION}-${PRUNIK_PACKAGE_SYSTEM}-${PRUNIK_PACKAGE_PROCESSOR})

if(WIN32)
  # A Windows user unpacks the zip and starts prunik.exe from a console where the toolchain's
  # DLLs are not on PATH: the program is linked statically, cross built or native.
  if(MINGW)
    target_link_options(prunik PRIVATE -static)
  endif()
  set(PRUNIK_INSTALL_BINDIR .)
  set(PRUNIK_INSTALL_DOCDIR .)
  # Windows' text tools expect CR LF line ends.
  configure_file(${PROJECT_SOURCE_DIR}/packaging/RUNNING-WINDOWS.txt
                 ${PROJECT_BINARY_DIR}/packaging/RUNNING-WINDOWS.txt @ONLY NEWLINE_STYLE CRLF)
  # The user's guide as a text that Notepad opens, made from the Markdown at build time.
  set(user_guide_text ${PROJECT_BINARY_DIR}/packaging/USER-GUIDE.txt)
  add_custom_command(OUTPUT ${user_guide_text}
                     COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/docs/user-guide.md
                             -DOUTPUT=${user_guide_text}
                             -P ${PROJECT_SOURCE_DIR}/cmake/UserGuideText.cmake
                     DEPENDS ${PROJECT_SOURCE_DIR}/docs/user-guide.md
                             ${PROJECT_SOURCE_DIR}/cmake/UserGuideText.cmake
                     COMMENT "Writing the user's guide as USER-GUIDE.txt")
  add_custom_target(user_guide_text ALL DEPENDS ${user_guide_text})
  install(FILES ${PROJECT_BINARY_DIR}/packaging/RUNNING-WINDOWS.txt ${user_guide_text}
          DESTINATION ${PRUNIK_INSTALL_DOCDIR})
  set(CPACK_GENERATOR ZIP)
else()
  set(PRUNIK_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
  set(PRUNIK_INSTALL_DOCDIR ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/user-guide.md
          DESTINATION ${PRUNIK_INSTALL_DOCDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/docs/prunik.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  set(CPACK_GENERATOR TGZ)
endif()

install(TARGETS prunik RUNTIME DESTINATION ${PRUNIK_INSTALL_BINDIR})

# The archives hold the program alone (the install rules without a component): the library and
# the Python module (components library and python) are for cmake --install.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};Unspecified;/")
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Where a prolate spheroid, a cone and the geoid meet: a console program")
# The program a user downloads carries no debugging information.
set(CPACK_STRIP_FILES ON)
set(CPACK_VERBATIM_VARIABLES ON)
include(CPack)
