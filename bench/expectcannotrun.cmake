# cmake -DPROGRAM=<measurement program> -DFOLDER=<scratch folder> -P expectcannotrun.cmake
#
# Runs a measurement program against an empty bin folder (--bin-dir): it must print no figures,
# say on stderr that it cannot run and what is missing, and exit with the code for that (2).
if(NOT PROGRAM OR NOT FOLDER)
  message(FATAL_ERROR "PROGRAM and FOLDER are required")
endif()
file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}")
execute_process(COMMAND "${PROGRAM}" --bin-dir "${FOLDER}" 1
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
file(REMOVE_RECURSE "${FOLDER}")
message(STATUS "exit ${code}\nstdout: ${out}\nstderr: ${err}")
if(NOT code STREQUAL "2")
  message(FATAL_ERROR "expected exit code 2 (cannot run), got '${code}'")
endif()
if(NOT err MATCHES "cannot run: missing [^\n]*/board-sim")
  message(FATAL_ERROR "stderr does not name the missing board-sim")
endif()
if(NOT err MATCHES "paraGroup/default/PARAM\\.db")
  message(FATAL_ERROR "stderr does not name the missing factory data")
endif()
if(out MATCHES "[0-9]\\.[0-9][0-9]")
  message(FATAL_ERROR "figures printed by a run that could not measure")
endif()
