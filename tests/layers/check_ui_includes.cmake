# The widgets see the presentation layer only: a file under UI_DIR may include
#  - a header of its own folder ("look.h"),
#  - "ui/...", "present/...", "base/...",
#  - the cycle's command door and state: "app/cyclecommands.h", "app/cyclestate.h",
#  - system, Qt and OpenCV headers in <>.
# Anything else of the project (quoted, or in <> naming a folder under SRC_DIR) fails the
# check, listed as "src/ui/<file>:<line>: <the include>" (the path from SRC_DIR's parent).
# cmake -DUI_DIR=<src/ui> -DSRC_DIR=<src> -P check_ui_includes.cmake
cmake_minimum_required(VERSION 3.16)
if(NOT IS_DIRECTORY "${UI_DIR}" OR NOT IS_DIRECTORY "${SRC_DIR}")
  message(FATAL_ERROR "UI_DIR (${UI_DIR}) and SRC_DIR (${SRC_DIR}) are needed")
endif()

set(allowed_folders ui present base)
set(allowed_headers app/cyclecommands.h app/cyclestate.h)

# The project's folders: an include in <> that names one of them is a project header.
file(GLOB children LIST_DIRECTORIES true RELATIVE "${SRC_DIR}" "${SRC_DIR}/*")
set(project_folders "")
foreach(c IN LISTS children)
  if(IS_DIRECTORY "${SRC_DIR}/${c}")
    list(APPEND project_folders "${c}")
  endif()
endforeach()

file(GLOB_RECURSE sources LIST_DIRECTORIES false "${UI_DIR}/*.h" "${UI_DIR}/*.hpp" "${UI_DIR}/*.cpp"
     "${UI_DIR}/*.cc")
if(NOT sources)
  message(FATAL_ERROR "no sources under ${UI_DIR}")
endif()

get_filename_component(root "${SRC_DIR}" DIRECTORY)
set(failures "")
foreach(f IN LISTS sources)
  # One list element per line, numbered from 1: brackets and semicolons of the code are kept
  # out of CMake's list splitting.
  file(READ "${f}" text)
  string(REPLACE "[" "<lb>" text "${text}")
  string(REPLACE "]" "<rb>" text "${text}")
  string(REPLACE ";" "<sc>" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  file(RELATIVE_PATH rel "${root}" "${f}")
  set(n 0)
  foreach(line IN LISTS lines)
    math(EXPR n "${n} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]*)[>\"]")
      continue()
    endif()
    set(quote "${CMAKE_MATCH_1}")
    set(header "${CMAKE_MATCH_2}")
    set(folder "")
    if(header MATCHES "^([^/]+)/")
      set(folder "${CMAKE_MATCH_1}")
    endif()
    set(bad FALSE)
    if(quote STREQUAL "\"")
      if(NOT folder STREQUAL "" AND NOT folder IN_LIST allowed_folders AND NOT header IN_LIST allowed_headers)
        set(bad TRUE)
      endif()
    elseif(NOT folder STREQUAL "" AND folder IN_LIST project_folders AND NOT folder IN_LIST allowed_folders
           AND NOT header IN_LIST allowed_headers)
      set(bad TRUE)
    endif()
    if(bad)
      string(STRIP "${line}" shown)
      string(REPLACE "<lb>" "[" shown "${shown}")
      string(REPLACE "<rb>" "]" shown "${shown}")
      string(REPLACE "<sc>" "\\;" shown "${shown}")
      list(APPEND failures "${rel}:${n}: ${shown}")
    endif()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "the widgets reach past the presentation layer (allowed: present/, ui/, base/, "
                      "app/cyclecommands.h, app/cyclestate.h):\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "widgets see present/, ui/, base/ and the cycle's door only: ${count} files")
