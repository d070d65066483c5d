# What `cmake --install` puts where: the program, its desktop integration in the
# freedesktop.org layout, the manual page and the documentation. The desktop entry and the
# AppStream metadata are validated as tests where the validators are installed.
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/Readme.cmake)

set(TARNWICK_APP_ID org.example.tarnwick.Tarnwick)
if(WIN32)
    # A Windows program keeps its readme and licence beside it, in its own folder.
    set(CMAKE_INSTALL_BINDIR .)
    set(TARNWICK_DOCDIR .)
else()
    set(TARNWICK_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/tarnwick)
endif()
set(TARNWICK_ICON_SIZES 16 24 32 48 64 128 256)

install(TARGETS tarnwick RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Beside the program in the build tree, where the about box finds it as in the install.
set(readme ${PROJECT_BINARY_DIR}/readme.txt)
tarnwick_readme(${readme})
install(FILES ${readme} DESTINATION ${TARNWICK_DOCDIR})
# The about box opens the installed readme from where the program lies, whatever the prefix.
cmake_path(RELATIVE_PATH TARNWICK_DOCDIR BASE_DIRECTORY ${CMAKE_INSTALL_BINDIR}
           OUTPUT_VARIABLE docs_from_program)
target_compile_definitions(tarnwick_host PRIVATE TARNWICK_DOCS_FROM_PROGRAM="${docs_from_program}")
# A Debian package carries the licence in its copyright file instead. On Windows it is a .txt
# file with CR LF line ends, which Explorer opens in Notepad.
if(WIN32)
    configure_file(LICENSE ${PROJECT_BINARY_DIR}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
    install(FILES ${PROJECT_BINARY_DIR}/LICENSE.txt DESTINATION ${TARNWICK_DOCDIR}
            COMPONENT Licence)
else()
    install(FILES LICENSE DESTINATION ${TARNWICK_DOCDIR} COMPONENT Licence)
endif()

if(UNIX AND NOT APPLE)
    install(FILES resources/${TARNWICK_APP_ID}.desktop
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
    install(FILES resources/${TARNWICK_APP_ID}.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)

    set(icon_theme ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor)
    install(FILES resources/tarnwick.svg DESTINATION ${icon_theme}/scalable/apps
            RENAME ${TARNWICK_APP_ID}.svg)
    foreach(size ${TARNWICK_ICON_SIZES})
        install(FILES resources/icons/tarnwick-${size}.png
                DESTINATION ${icon_theme}/${size}x${size}/apps RENAME ${TARNWICK_APP_ID}.png)
    endforeach()

    # The manual page names readme.txt where it is installed, which only the install itself
    # knows (`cmake --install --prefix`, the package's /usr), so the page is filled in then.
    # Manual pages are installed compressed; -n keeps the package reproducible.
    find_program(GZIP_PROGRAM gzip REQUIRED)
    set(man_page ${PROJECT_BINARY_DIR}/man/tarnwick.1)
    install(CODE "
        set(TARNWICK_README [[${TARNWICK_DOCDIR}/readme.txt]])
        cmake_path(ABSOLUTE_PATH TARNWICK_README BASE_DIRECTORY \"\${CMAKE_INSTALL_PREFIX}\")
        configure_file([[${PROJECT_SOURCE_DIR}/docs/tarnwick.1.in]] [[${man_page}]] @ONLY)
        execute_process(COMMAND [[${GZIP_PROGRAM}]] -9 -n -f [[${man_page}]]
                        COMMAND_ERROR_IS_FATAL ANY)")
    install(FILES ${man_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

if(BUILD_TESTING)
    if(WIN32)
        set(platform Windows)
    else()
        set(platform Linux)
    endif()
    add_test(NAME readme_text
             COMMAND ${CMAKE_COMMAND} -DREADME=${readme} -DPLATFORM=${platform}
                     -P ${CMAKE_CURRENT_LIST_DIR}/CheckReadme.cmake)

    # The install for tst_readme. Installs run one at a time: each fills in the manual page
    # in the build folder for its own prefix.
    add_test(NAME readme_install
             COMMAND ${CMAKE_COMMAND} -DBUILD=${PROJECT_BINARY_DIR}
                     -DPREFIX=${PROJECT_BINARY_DIR}/readme-install
                     -P ${CMAKE_CURRENT_LIST_DIR}/InstallAfresh.cmake)
    set_tests_properties(readme_install PROPERTIES FIXTURES_SETUP readme_install
                         RESOURCE_LOCK install)

    if(UNIX AND NOT APPLE)
        add_test(NAME man_page_readme
                 COMMAND ${CMAKE_COMMAND} -DBUILD=${PROJECT_BINARY_DIR}
                         -DPREFIX=${PROJECT_BINARY_DIR}/man-page-check -DGZIP=${GZIP_PROGRAM}
                         -P ${CMAKE_CURRENT_LIST_DIR}/CheckManPage.cmake)
        set_tests_properties(man_page_readme PROPERTIES RESOURCE_LOCK install)
    endif()

    find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
    if(DESKTOP_FILE_VALIDATE)
        add_test(NAME desktop_entry
                 COMMAND ${DESKTOP_FILE_VALIDATE}
                         ${PROJECT_SOURCE_DIR}/resources/${TARNWICK_APP_ID}.desktop)
        # The validator succeeds on warnings and hints; any output counts as a failure here.
        set_tests_properties(desktop_entry PROPERTIES FAIL_REGULAR_EXPRESSION ".")
    else()
        message(STATUS "desktop-file-validate not found (desktop-file-utils): "
                       "the desktop entry is not validated")
    endif()

    find_program(APPSTREAMCLI appstreamcli)
    if(APPSTREAMCLI)
        add_test(NAME appstream_metainfo
                 COMMAND ${APPSTREAMCLI} validate --no-net --explain
                         ${PROJECT_SOURCE_DIR}/resources/${TARNWICK_APP_ID}.metainfo.xml)
        set_tests_properties(appstream_metainfo PROPERTIES FAIL_REGULAR_EXPRESSION "^[EW]:|\n[EW]:")
    else()
        message(STATUS "appstreamcli not found (appstream): the AppStream metadata is not validated")
    endif()
endif()
