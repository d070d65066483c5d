# Installs the build into PREFIX and checks that the manual page there names the readme.txt
# that the same install put in place.
#   cmake -DBUILD=<build folder> -DPREFIX=<scratch folder> -DGZIP=<gzip> -P CheckManPage.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
file(GLOB_RECURSE pages ${PREFIX}/tarnwick.1.gz)
file(GLOB_RECURSE readmes ${PREFIX}/readme.txt)
if(NOT pages MATCHES "^[^;]+$" OR NOT readmes MATCHES "^[^;]+$")
    message(FATAL_ERROR "expected one manual page and one readme.txt in ${PREFIX}: "
                        "${pages} ${readmes}")
endif()
execute_process(COMMAND ${GZIP} -dc ${pages} OUTPUT_VARIABLE page COMMAND_ERROR_IS_FATAL ANY)
string(FIND "${page}" "\n.I ${readmes}\n" at)
if(at LESS 0)
    message(FATAL_ERROR "the manual page does not name ${readmes}")
endif()
