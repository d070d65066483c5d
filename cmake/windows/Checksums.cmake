# After each of CPack's Windows packages: SHA256SUMS beside them, in the format of sha256sum
# (`sha256sum -c SHA256SUMS`), one line for each package of this version, the one just built
# from where CPack made it and the others as they lie in the build folder.
set(sums)
foreach(extension exe msi zip)
    set(name ${CPACK_PACKAGE_FILE_NAME}.${extension})
    set(file ${CPACK_PACKAGE_DIRECTORY}/${name})
    foreach(built ${CPACK_PACKAGE_FILES})
        get_filename_component(built_name ${built} NAME)
        if(built_name STREQUAL name)
            set(file ${built})
        endif()
    endforeach()
    if(EXISTS ${file})
        file(SHA256 ${file} sum)
        string(APPEND sums "${sum}  ${name}\n")
    endif()
endforeach()
file(WRITE ${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS "${sums}")
