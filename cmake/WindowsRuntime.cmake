# What a program built here for Windows loads besides the system's own DLLs: the compiler's
# runtime and Qt's libraries and plugins. The tests find them through WINEPATH, and the
# packages carry them beside tarnwick.exe.

set(TARNWICK_MINGW_DLLS)
foreach(name libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${name}
                    OUTPUT_VARIABLE dll OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${dll}" OR NOT EXISTS "${dll}")
        message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not know where ${name} is")
    endif()
    get_filename_component(dll ${dll} REALPATH)
    list(APPEND TARNWICK_MINGW_DLLS ${dll})
endforeach()

get_target_property(qt_core_dll Qt6::Core IMPORTED_LOCATION_RELEASE)
get_filename_component(TARNWICK_QT_BIN ${qt_core_dll} DIRECTORY)
# Folder under plugins/ and target of each plugin the program loads.
set(TARNWICK_QT_PLUGINS
    platforms Qt6::QWindowsIntegrationPlugin
    imageformats Qt6::QICOPlugin
    styles Qt6::QWindowsVistaStylePlugin)
