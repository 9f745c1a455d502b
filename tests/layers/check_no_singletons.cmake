# The screens take every service from MonitorCore: no file under the given folders calls a
# process-wide instance() (ParameterManager, CameraRegistry, PlatformCommands, ...).
# -DDIRS=<dir;dir> ; fails listing each file and line.
# -DLOWER=ON (the layers below app/): nor does any file declare or define an instance(), nor
# read the screens' language (screenLanguage(), or Text() with the entry alone): their owner
# hands them the language.
set(patterns "::instance\\(\\)")
if(LOWER)
  list(APPEND patterns "[^:A-Za-z0-9_]instance\\(\\)" "screenLanguage\\(" "languageIndex"
       "(^|[^A-Za-z0-9_])Text\\([ \t]*[A-Za-z_][A-Za-z0-9_:]*[ \t]*\\)")
endif()
string(JOIN "|" any ${patterns})
set(found "")
foreach(dir ${DIRS})
  file(GLOB_RECURSE files ${dir}/*.h ${dir}/*.cpp)
  foreach(f ${files})
    file(STRINGS ${f} lines REGEX "${any}")
    foreach(l ${lines})
      string(STRIP "${l}" l)
      if(NOT l MATCHES "^//")
        file(RELATIVE_PATH rel ${dir} ${f})
        string(APPEND found "${rel}: ${l}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "process-wide instances or the screens' language; take them from MonitorCore:\n${found}")
endif()
message(STATUS "no process-wide instance() in ${DIRS}")
