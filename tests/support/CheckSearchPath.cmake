# Fails when PROGRAM's library search path (RPATH or RUNPATH) has an empty entry or ".", which
# the loader takes for the current folder: started from a stick's folder, the program would
# load a library of that name from it. Run by CTest with -DREADELF= and -DPROGRAM=.
execute_process(COMMAND ${READELF} -d ${PROGRAM} OUTPUT_VARIABLE dynamic COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "\\((RPATH|RUNPATH)\\)[^\n]*" entries "${dynamic}")
foreach(entry IN LISTS entries)
    string(REGEX REPLACE ".*\\[(.*)\\]" "\\1" path "${entry}")
    if(path STREQUAL "" OR path MATCHES "(^|:)\\.?(:|$)")
        message(FATAL_ERROR "${PROGRAM} searches the current folder for libraries: ${entry}")
    endif()
endforeach()
message(STATUS "${PROGRAM}: no library search path leads to the current folder")
