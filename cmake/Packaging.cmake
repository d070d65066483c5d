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

# Windows: `cpack` in the build folder gives a 64-bit installer, tarnwick-1.10-win64.exe
# (Start-menu entry, Apps & features entry, uninstaller), and the same folder as a portable
# zip: tarnwick.exe, readme.txt and LICENSE, with the Qt and compiler runtime DLLs and the
# plugins it loads. scripts/check-windows checks both; scripts/installer-screenshots shows the
# installer's pages.
if(WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/WindowsRuntime.cmake)
    set(runtime_dlls ${TARNWICK_MINGW_DLLS})
    foreach(module Core Gui Widgets)
        list(APPEND runtime_dlls ${TARNWICK_QT_BIN}/Qt6${module}.dll)
    endforeach()
    install(FILES ${runtime_dlls} DESTINATION .)
    set(installed_dlls ${runtime_dlls})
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
    # The program lies in the installation folder itself, not in bin\.
    set(CPACK_PACKAGE_EXECUTABLES tarnwick Tarnwick)
    set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
    set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
    # Debian's makensis writes 32-bit installers unless told otherwise, and those do not run
    # where only 64-bit programs do.
    set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
    set(CPACK_NSIS_PACKAGE_NAME Tarnwick)
    set(CPACK_NSIS_DISPLAY_NAME Tarnwick)
    set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
    set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/tarnwick.ico)
    set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/tarnwick.ico)
    set(CPACK_NSIS_MUI_HEADERIMAGE ${PROJECT_SOURCE_DIR}/resources/installer/header.bmp)
    set(CPACK_NSIS_MUI_WELCOMEFINISHPAGE_BITMAP ${PROJECT_SOURCE_DIR}/resources/installer/wizard.bmp)
    set(CPACK_NSIS_MUI_UNWELCOMEFINISHPAGE_BITMAP
        ${PROJECT_SOURCE_DIR}/resources/installer/wizard.bmp)
    set(CPACK_NSIS_MUI_FINISHPAGE_RUN tarnwick.exe)

    # Apps & features: one entry whatever the version, so that a new version replaces it.
    set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Tarnwick)
    set(CPACK_NSIS_INSTALLED_ICON_NAME tarnwick.exe)
    set(CPACK_NSIS_URL_INFO_ABOUT ${CPACK_PACKAGE_HOMEPAGE_URL})
    set(CPACK_NSIS_HELP_LINK ${CPACK_PACKAGE_HOMEPAGE_URL}help/)
    set(uninstall_key "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tarnwick")
    set(vendor_key "Software\\${CPACK_PACKAGE_VENDOR}")

    # The setup program's own version information, as Explorer shows it; the old version's
    # folder as the one offered; our name where the pages name the installer system; the check that Tarnwick is closed (a running program's file
    # cannot be opened for writing), for the installer and the uninstaller.
    set(CPACK_NSIS_DEFINES "Target amd64-unicode
  !include FileFunc.nsh
  VIProductVersion ${PROJECT_VERSION}.0.0
  VIFileVersion ${PROJECT_VERSION}.0.0
  VIAddVersionKey /LANG=1033 ProductName \"Tarnwick\"
  VIAddVersionKey /LANG=1033 CompanyName \"${CPACK_PACKAGE_VENDOR}\"
  VIAddVersionKey /LANG=1033 FileDescription \"Tarnwick ${PROJECT_VERSION} Setup\"
  VIAddVersionKey /LANG=1033 FileVersion \"${PROJECT_VERSION}\"
  VIAddVersionKey /LANG=1033 ProductVersion \"${PROJECT_VERSION}\"
  VIAddVersionKey /LANG=1033 LegalCopyright \"Copyright (c) 2026 ${CPACK_PACKAGE_VENDOR}. MIT licence.\"
  InstallDirRegKey HKLM \"${uninstall_key}\" \"InstallLocation\"
  BrandingText \"Tarnwick ${PROJECT_VERSION}\"
  !define MUI_HEADERIMAGE_RIGHT

!macro TARNWICK_CLOSED un
Function \${un}TarnwickClosed
  Exch $R0
  IfFileExists \"$R0\\tarnwick.exe\" 0 closed
  retry:
    ClearErrors
    FileOpen $R1 \"$R0\\tarnwick.exe\" a
    IfErrors 0 opened
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \"Tarnwick is running. Close it, then choose Retry.\" /SD IDCANCEL IDRETRY retry
    Abort \"Tarnwick is running.\"
  opened:
    FileClose $R1
  closed:
  Pop $R0
FunctionEnd
!macroend
!insertmacro TARNWICK_CLOSED \"\"
!insertmacro TARNWICK_CLOSED un.

; The vendor's key, which the installation folder was recorded under, goes with the last of
; its programs.
Function un.onUninstSuccess
  DeleteRegKey /ifempty SHCTX \"${vendor_key}\"
FunctionEnd")

    # An upgrade: once the running Tarnwick is closed, the old version is uninstalled in its
    # folder, silently, so that no file of it stays behind; then the new one goes in.
    set(CPACK_NSIS_EXTRA_PREINSTALL_COMMANDS "ReadRegStr $R2 SHCTX \"${uninstall_key}\" \"InstallLocation\"
  StrCmp $R2 \"\" 0 +2
    StrCpy $R2 $INSTDIR
  Push $R2
  Call TarnwickClosed
  IfFileExists \"$R2\\Uninstall.exe\" 0 +3
    ExecWait '\"$R2\\Uninstall.exe\" /S _?=$R2'
    Delete \"$R2\\Uninstall.exe\"
  SetOutPath \"$INSTDIR\"")
    set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "WriteRegStr SHCTX \"${uninstall_key}\" \"InstallLocation\" \"$INSTDIR\"
  WriteRegStr SHCTX \"${uninstall_key}\" \"QuietUninstallString\" '\"$INSTDIR\\Uninstall.exe\" /S'
  \${GetSize} \"$INSTDIR\" \"/S=0K\" $0 $1 $2
  IntFmt $0 \"0x%08X\" $0
  WriteRegDWORD SHCTX \"${uninstall_key}\" \"EstimatedSize\" \"$0\"")
    set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "Push $INSTDIR
  Call un.TarnwickClosed")
    # Also from a Start-menu folder the user chose, which the uninstaller looks in second.
    set(CPACK_NSIS_DELETE_ICONS_EXTRA "Delete \"$SMPROGRAMS\\$MUI_TEMP\\Tarnwick.lnk\"")
endif()

include(CPack)
