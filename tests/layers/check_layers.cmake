# Fails when the detection engine reaches into the camera layer:
#  - a file under ENGINE_DIR includes a "camera/..." header, or
#  - mm_engine links mm_camera, directly or through any library it links.
# cmake -DENGINE_DIR=<dir> -DLINKS=<file> -P check_layers.cmake
# LINKS holds one line per library: "<target>=<its link libraries, ;-separated>".
cmake_minimum_required(VERSION 3.16)
if(NOT IS_DIRECTORY "${ENGINE_DIR}" OR NOT EXISTS "${LINKS}")
  message(FATAL_ERROR "ENGINE_DIR (${ENGINE_DIR}) and LINKS (${LINKS}) are needed")
endif()

set(failures "")

file(GLOB_RECURSE sources LIST_DIRECTORIES false "${ENGINE_DIR}/*.h" "${ENGINE_DIR}/*.hpp"
     "${ENGINE_DIR}/*.cpp" "${ENGINE_DIR}/*.cc")
if(NOT sources)
  message(FATAL_ERROR "no sources under ${ENGINE_DIR}")
endif()
foreach(f IN LISTS sources)
  file(STRINGS "${f}" hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]camera/")
  foreach(h IN LISTS hits)
    string(STRIP "${h}" h)
    list(APPEND failures "${f}: ${h}")
  endforeach()
endforeach()

# The libraries mm_engine reaches, walked breadth first.
file(STRINGS "${LINKS}" lines)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^=]+)=(.*)$")
    set("links_${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}")
  endif()
endforeach()
if(NOT DEFINED links_mm_engine)
  message(FATAL_ERROR "${LINKS} does not list mm_engine")
endif()
set(queue mm_engine)
set(seen mm_engine)
while(queue)
  list(POP_FRONT queue t)
  foreach(dep IN LISTS "links_${t}")
    if(dep STREQUAL "mm_camera")
      list(APPEND failures "mm_engine links mm_camera (through ${t})")
    endif()
    if(NOT dep IN_LIST seen)
      list(APPEND seen "${dep}")
      list(APPEND queue "${dep}")
    endif()
  endforeach()
endwhile()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "the engine depends on the camera layer:\n  ${text}")
endif()
list(LENGTH sources n)
message(STATUS "engine below the camera layer: ${n} files, links ${seen}")
