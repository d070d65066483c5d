# Installs the build into PREFIX, emptied first, so that it holds this install alone.
#   cmake -DBUILD=<build folder> -DPREFIX=<scratch folder> -P InstallAfresh.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
