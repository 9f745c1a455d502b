# The widgets boundary: only src/ui (and its tests under tests/ui) may include a Qt Widgets
# header, and only mm_ui, the program and the ui tests may link Qt5::Widgets.
#   cmake -DROOT=<source root> -DWIDGET_HEADERS=<QtWidgets include dir> -DLINKS=<link list> -P widgetsboundary.cmake
# LINKS is written at configure time: one line per target, "<target>|<source dir>|<libraries
# linked, directly or through other targets>".
cmake_minimum_required(VERSION 3.25)
foreach(v ROOT WIDGET_HEADERS LINKS)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "widgets boundary: ${v} not given")
  endif()
endforeach()

# Every header name the QtWidgets module installs (QWidget, QPushButton, qwidget.h, QtWidgets ...).
file(GLOB widget_files RELATIVE ${WIDGET_HEADERS} ${WIDGET_HEADERS}/*)
if(NOT widget_files MATCHES "QPushButton")
  message(FATAL_ERROR "widgets boundary: no QtWidgets headers in ${WIDGET_HEADERS}")
endif()
list(APPEND widget_files QtWidgets)

set(faults 0)
file(GLOB_RECURSE sources LIST_DIRECTORIES false
  ${ROOT}/src/*.h ${ROOT}/src/*.hpp ${ROOT}/src/*.cpp ${ROOT}/src/*.cc
  ${ROOT}/tests/*.h ${ROOT}/tests/*.hpp ${ROOT}/tests/*.cpp ${ROOT}/tests/*.cc
  ${ROOT}/tools/*.h ${ROOT}/tools/*.cpp ${ROOT}/bench/*.h ${ROOT}/bench/*.cpp)
foreach(f ${sources})
  file(RELATIVE_PATH rel ${ROOT} ${f})
  if(rel MATCHES "^(src/ui|tests/ui)/")
    continue()
  endif()
  file(STRINGS ${f} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*" "\\1" header "${line}")
    string(REGEX REPLACE "^QtWidgets/" "" name "${header}")
    if(header MATCHES "^QtWidgets/" OR name IN_LIST widget_files)
      message(SEND_ERROR "${rel}: includes the widgets header <${header}> (only src/ui may)")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()

file(STRINGS ${LINKS} link_lines)
list(LENGTH link_lines targets)
if(targets EQUAL 0)
  message(FATAL_ERROR "widgets boundary: ${LINKS} lists no targets")
endif()
foreach(line ${link_lines})
  string(REPLACE "|" ";" parts "${line}")
  list(GET parts 0 target)
  list(GET parts 1 dir)
  list(GET parts 2 libs)
  string(REPLACE "," ";" libs "${libs}")
  if(IS_ABSOLUTE "${dir}")
    file(RELATIVE_PATH reldir ${ROOT} ${dir})
  else()
    set(reldir "${dir}")
  endif()
  if(target STREQUAL "mm_ui" OR target STREQUAL "mould-monitor" OR reldir MATCHES "^tests/ui(/|$)")
    continue()
  endif()
  if("Qt5::Widgets" IN_LIST libs)
    message(SEND_ERROR "target ${target} (${reldir}) links Qt5::Widgets (only mm_ui, the program and the ui tests may)")
    math(EXPR faults "${faults} + 1")
  endif()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "widgets boundary: ${faults} fault(s)")
endif()
message(STATUS "widgets boundary kept: ${targets} targets and the sources checked")
