# CPack's External generator for Tarnwick's MSI: cmake/windows/tarnwick.wxs with every staged
# file but tarnwick.exe (which the .wxs names itself, with its shortcut) listed by wixl-heat,
# built by wixl into tarnwick-<version>-win64.msi. CPack runs it with the CPACK_ values that
# cmake/Packaging.cmake sets.
set(staged ${CPACK_TEMPORARY_DIRECTORY})
set(work ${CPACK_TOPLEVEL_DIRECTORY}/msi)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})

file(GLOB_RECURSE files LIST_DIRECTORIES false ${staged}/*)
list(SORT files)
list(REMOVE_ITEM files ${staged}/tarnwick.exe)
list(JOIN files "\n" list)
file(WRITE ${work}/files.txt "${list}\n")
execute_process(
    COMMAND ${CPACK_TARNWICK_WIXL_HEAT} --prefix ${staged}/ --directory-ref INSTALLDIR
            --component-group Files --var var.SourceDir --win64
    INPUT_FILE ${work}/files.txt
    OUTPUT_FILE ${work}/files.wxs
    COMMAND_ERROR_IS_FATAL ANY)

# wixl finds the files it packs by paths relative to the folder it runs in.
file(COPY ${CPACK_TARNWICK_ICON} DESTINATION ${work})
get_filename_component(icon ${CPACK_TARNWICK_ICON} NAME)
file(RELATIVE_PATH source ${CPACK_TOPLEVEL_DIRECTORY} ${staged})
set(msi ${work}/${CPACK_PACKAGE_FILE_NAME}.msi)
execute_process(
    COMMAND ${CPACK_TARNWICK_WIXL} --arch x64 --output ${msi}
            -D SourceDir=${source} -D Win64=yes -D Version=${CPACK_PACKAGE_VERSION}
            -D "Vendor=${CPACK_PACKAGE_VENDOR}" -D "Summary=${CPACK_PACKAGE_DESCRIPTION_SUMMARY}"
            -D Icon=msi/${icon} -D Homepage=${CPACK_NSIS_URL_INFO_ABOUT}
            -D HelpLink=${CPACK_NSIS_HELP_LINK}
            ${CPACK_TARNWICK_WXS} ${work}/files.wxs
    WORKING_DIRECTORY ${CPACK_TOPLEVEL_DIRECTORY}
    COMMAND_ERROR_IS_FATAL ANY)
set(CPACK_EXTERNAL_BUILT_PACKAGES ${msi})
