# Small helpers shared by the folders.

# mm_add_test(<name> SOURCES <files...> LIBS <targets...>)
# A Qt Test executable registered with CTest, run offscreen with its own environment.
function(mm_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt5::Test ${T_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;MM_BIN_DIR=${CMAKE_BINARY_DIR}/bin;MM_SOURCE_DIR=${PROJECT_SOURCE_DIR};MM_FACTORY_DIR=${CMAKE_BINARY_DIR}/bin/paraGroup/default")
endfunction()

# mm_library(<name> <sources...>) with the include root at src/.
function(mm_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
endfunction()

# mm_add_bench(<name> SOURCES <files...> LIBS <targets...>)
function(mm_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE benchmark::benchmark ${B_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/bench)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# Folders left out of this build tree (a list of names such as "io;camera"), for work on one
# subsystem while another is being changed.
set(MM_EXCLUDE "" CACHE STRING "Folder names to leave out of the build")

# mm_optional_subdirs(<dir>...): adds each listed folder that has a CMakeLists.txt.
function(mm_optional_subdirs)
  foreach(dir ${ARGN})
    get_filename_component(leaf ${dir} NAME)
    if(NOT leaf IN_LIST MM_EXCLUDE AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
