# cmake -DSQLITE3=<sqlite3> -DSQL=<file.sql> -DOUT=<file.db> -P sql2db.cmake
execute_process(COMMAND ${SQLITE3} ${OUT} INPUT_FILE ${SQL} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  file(REMOVE ${OUT})
  message(FATAL_ERROR "building ${OUT} from ${SQL} failed: ${err}")
endif()
