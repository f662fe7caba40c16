# Fails for any source of the project (every folder of SOURCE_ROOT but the builds' and the hidden
# ones, so that a new folder is checked too) outside the platform layer's own (platform/,
# tests/platform/) that knows the operating system: a system's own header, the C++ library's
# threads or signals, a test of the system being built for, or inline assembly. Each offending
# line is named with its file.
set(system_header "windows\\.h|io\\.h|conio\\.h|process\\.h|direct\\.h|fcntl\\.h|unistd\\.h|termios\\.h|poll\\.h|pty\\.h|signal\\.h|pthread\\.h|dirent\\.h|dlfcn\\.h|sys/[a-z_]+\\.h|csignal|thread|mutex|condition_variable")
set(knowledge "#[ \t]*include[ \t]*<(${system_header})>|_WIN32|__MINGW|__linux__|__APPLE__|__asm__|[^A-Za-z_]asm[ \t]*\\(")

file(GLOB children LIST_DIRECTORIES true RELATIVE ${SOURCE_ROOT} ${SOURCE_ROOT}/*)
set(folders "")
foreach(child ${children})
  if(IS_DIRECTORY ${SOURCE_ROOT}/${child} AND NOT child MATCHES "^(build|\\.)")
    list(APPEND folders ${child})
  endif()
endforeach()
set(sources "")
foreach(folder ${folders})
  file(GLOB_RECURSE found RELATIVE ${SOURCE_ROOT} ${SOURCE_ROOT}/${folder}/*.h
       ${SOURCE_ROOT}/${folder}/*.hpp ${SOURCE_ROOT}/${folder}/*.cpp)
  list(APPEND sources ${found})
endforeach()
set(failures 0)
foreach(source ${sources})
  if(source MATCHES "^(platform|tests/platform)/")
    continue()
  endif()
  file(STRINGS ${SOURCE_ROOT}/${source} lines REGEX "${knowledge}")
  foreach(line ${lines})
    message(STATUS "FAILED: ${source} knows the operating system: ${line}")
    math(EXPR failures "${failures} + 1")
  endforeach()
endforeach()
list(LENGTH sources count)
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} line(s) outside platform/ know the operating system")
endif()
message(STATUS "${count} sources of ${folders}: none outside platform/ knows the operating system")
