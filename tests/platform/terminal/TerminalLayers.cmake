# Fails for any file of the POSIX terminal's layers (platform/terminal/) that includes a header of
# its own layer or of one above, other than its own header: the files call only those below them.
# A file of the folder that is missing from the table fails too, so that a new one is placed.
set(levels
  TerminalSequences=0 TerminalControl=0
  TerminalShadow=1 TerminalOutput=1
  TerminalScreen=2
  TerminalLeave=3
  TerminalLineEditor=4
  Terminal=5
  TerminalEnds=6
  TerminalConsole=7)
foreach(entry ${levels})
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 name)
  list(GET pair 1 level)
  set(level_${name} ${level})
endforeach()

file(GLOB files RELATIVE ${FOLDER} ${FOLDER}/*.h ${FOLDER}/*.cpp)
set(failures 0)
foreach(file ${files})
  string(REGEX REPLACE "\\.(h|cpp)$" "" name "${file}")
  if(NOT DEFINED level_${name})
    message(STATUS "FAILED: ${file} has no layer in the table")
    math(EXPR failures "${failures} + 1")
    continue()
  endif()
  file(STRINGS ${FOLDER}/${file} includes REGEX "^#include \"platform/terminal/")
  foreach(line ${includes})
    string(REGEX REPLACE "^#include \"platform/terminal/([A-Za-z]+)\\.h\".*" "\\1" included "${line}")
    if(included STREQUAL name)
      continue()
    endif()
    if(NOT DEFINED level_${included} OR NOT level_${included} LESS level_${name})
      message(STATUS "FAILED: ${file} (layer ${level_${name}}) includes ${included}.h "
                     "(layer ${level_${included}}), not below it")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
endforeach()
list(LENGTH files count)
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} include(s) of the terminal's layers go sideways or up")
endif()
message(STATUS "${count} files of the terminal's layers: each includes only those below it")
