# The Debian package: `cpack -G DEB` in the build folder gives tarnwick_1.10-1_<arch>.deb.
# It holds what Install.cmake installs, except the licence file, plus the Debian changelog
# and the machine-readable copyright file under /usr/share/doc/tarnwick.
if(UNIX AND NOT APPLE)
    set(changelog ${PROJECT_BINARY_DIR}/debian/changelog.Debian)
    file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/debian)
    add_custom_command(
        OUTPUT ${changelog}.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_LIST_DIR}/debian/changelog ${changelog}
        COMMAND ${GZIP_PROGRAM} -9 -n -f ${changelog}
        DEPENDS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog
        COMMENT "Compressing the Debian changelog"
        VERBATIM)
    add_custom_target(tarnwick_changelog ALL DEPENDS ${changelog}.gz)
    # Only the package installs these: a plain `cmake --install` leaves them out.
    install(FILES ${changelog}.gz ${CMAKE_CURRENT_LIST_DIR}/debian/copyright
            DESTINATION ${TARNWICK_DOCDIR} COMPONENT Debian EXCLUDE_FROM_ALL)
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/lintian-overrides
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME tarnwick
            COMPONENT Debian EXCLUDE_FROM_ALL)
endif()

set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_VENDOR "The Tarnwick developers")
set(CPACK_PACKAGE_CONTACT "The Tarnwick developers <tarnwick@example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL https://tarnwick.example.org/)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for the autorun.inf of drives and removable media")
set(CPACK_STRIP_FILES ON)
# The values reach CPack as written here: the installer's script holds quotes and dollars.
set(CPACK_VERBATIM_VARIABLES ON)
if(UNIX AND NOT APPLE)
    set(CPACK_INSTALL_CMAKE_PROJECTS
        "${PROJECT_BINARY_DIR};${PROJECT_NAME};Unspecified;/"
        "${PROJECT_BINARY_DIR};${PROJECT_NAME};Debian;/")
endif()

set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Tarnwick edits autorun.inf, the file in the root folder of a drive or
removable medium that names the program to start when the medium is inserted
and the icon to show for the drive. It shows the program, the icon path and a
preview of the icon, browses for both, copies the chosen icon into the drive's
root, writes a fresh autorun.inf, or deletes it together with the copied icon.

Mounted volumes appear as drive letters: the root file system is c:, and media
under /media, /run/media or /mnt take d: onwards. A save replaces the old
autorun.inf only once the new file is complete, so a full or write-protected
medium keeps its old file. Tarnwick keeps no settings and writes nothing
outside the drives it edits.")

# Windows: `cpack` in the build folder gives a 64-bit setup program, tarnwick-1.10-win64.exe
# (for the user alone or for all users; Start-menu entry, Apps & features entry,
# uninstaller), an MSI of the same for administrators, tarnwick-1.10-win64.msi, and the same
# folder as a portable zip: tarnwick.exe, readme.txt and LICENSE.txt, with the Qt and compiler
# runtime DLLs and the plugins it loads; SHA256SUMS beside them. scripts/check-windows checks
# them; scripts/installer-screenshots shows the setup program's pages.
if(WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/WindowsRuntime.cmake)
    set(runtime_dlls ${TARNWICK_MINGW_DLLS})
    foreach(module Core Gui Widgets)
        list(APPEND runtime_dlls ${TARNWICK_QT_BIN}/Qt6${module}.dll)
    endforeach()
    install(FILES ${runtime_dlls} DESTINATION .)
    set(plugins ${TARNWICK_QT_PLUGINS})
    while(plugins)
        list(POP_FRONT plugins folder plugin)
        install(FILES $<TARGET_FILE:${plugin}> DESTINATION ${folder})
    endwhile()
    # Debian's compiler runtime carries its debugging information (libstdc++ is 24 MB, 2 MB
    # stripped); install(FILES) leaves files as they are, so the packages strip them here.
    foreach(dll ${runtime_dlls})
        get_filename_component(name ${dll} NAME)
        install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${name}\")
endif()")
    endforeach()

    set(CPACK_GENERATOR NSIS ZIP)
    # One installer, without a page of components to pick.
    set(CPACK_MONOLITHIC_INSTALL ON)
    set(CPACK_PACKAGE_FILE_NAME tarnwick-${PROJECT_VERSION}-win64)
    set(CPACK_PACKAGE_INSTALL_DIRECTORY Tarnwick)
    # Apps & features: one entry whatever the version, so that a new version replaces it.
    set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Tarnwick)

    # The setup program: the script is our own, cmake/windows/NSIS.template.in.
    set(CPACK_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/windows)
    set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
    set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
    set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/tarnwick.ico)
    set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/tarnwick.ico)
    set(CPACK_NSIS_MUI_HEADERIMAGE ${PROJECT_SOURCE_DIR}/resources/installer/header.bmp)
    set(CPACK_NSIS_MUI_WELCOMEFINISHPAGE_BITMAP ${PROJECT_SOURCE_DIR}/resources/installer/wizard.bmp)
    set(CPACK_NSIS_MUI_UNWELCOMEFINISHPAGE_BITMAP
        ${PROJECT_SOURCE_DIR}/resources/installer/wizard.bmp)
    set(CPACK_NSIS_URL_INFO_ABOUT ${CPACK_PACKAGE_HOMEPAGE_URL})
    set(CPACK_NSIS_HELP_LINK ${CPACK_PACKAGE_HOMEPAGE_URL}help/)
    set(CPACK_TARNWICK_SET_DESCRIPTION ${CMAKE_CURRENT_LIST_DIR}/windows/set-description.pl)

    # The MSI: cmake/windows/tarnwick.wxs, built by cmake/windows/Msi.cmake as CPack's
    # External generator, over the files CPack staged for it.
    find_program(TARNWICK_WIXL wixl)
    find_program(TARNWICK_WIXL_HEAT wixl-heat)
    if(TARNWICK_WIXL AND TARNWICK_WIXL_HEAT)
        list(APPEND CPACK_GENERATOR External)
        set(CPACK_EXTERNAL_ENABLE_STAGING ON)
        set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/windows/Msi.cmake)
        set(CPACK_TARNWICK_WIXL ${TARNWICK_WIXL})
        set(CPACK_TARNWICK_WIXL_HEAT ${TARNWICK_WIXL_HEAT})
        set(CPACK_TARNWICK_WXS ${CMAKE_CURRENT_LIST_DIR}/windows/tarnwick.wxs)
        set(CPACK_TARNWICK_ICON ${PROJECT_SOURCE_DIR}/resources/tarnwick.ico)
    else()
        message(STATUS "wixl not found (apt-get install wixl): cpack makes no MSI")
    endif()
    set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/windows/Checksums.cmake)
endif()

include(CPack)
