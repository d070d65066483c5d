# The Windows build's tests: each runs as a Windows program under Wine (the toolchain's
# CMAKE_CROSSCOMPILING_EMULATOR), with Qt's offscreen platform, in one Wine prefix under the
# build folder that the first test makes and every other one reuses. Included from
# tests/CMakeLists.txt, which leaves out the tests that are about Linux.
include(${PROJECT_SOURCE_DIR}/cmake/WindowsRuntime.cmake)

# The tests of what Windows itself does: the Windows host, and the window font as drawn;
# the editor and the icon's Open dialog on a network share.
foreach(name tst_ansicodepage tst_winfailures tst_windowfont tst_windrives tst_winfiles
             tst_winopendialog)
    tarnwick_test(windows ${name} tarnwick_host Qt6::Widgets)
endforeach()
tarnwick_test(windows tst_winshares tarnwick_ui tarnwick_testsupport)

set(wine_prefix ${PROJECT_BINARY_DIR}/wine-prefix)
add_test(NAME wine_prefix COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/wine-prefix.sh ${wine_prefix})
add_test(NAME wine_prefix_stop
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/wine-prefix.sh --stop ${wine_prefix})
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine)
set_tests_properties(wine_prefix_stop PROPERTIES FIXTURES_CLEANUP wine)

# The offscreen platform reads its fonts from one folder and, for a font it does not have,
# takes its first family: a folder holding only Tahoma, the font Wine gives a program's
# windows, makes the widget tests measure text as the program shows it.
set(wine_fonts ${PROJECT_BINARY_DIR}/wine-fonts)
file(COPY /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf
     DESTINATION ${wine_fonts})
string(REPLACE "/" "\\" wine_fonts "Z:${wine_fonts}")

# Each test program runs through tests/windows/wine (the toolchain's emulator), which says how
# Wine is started. Wine passes no host variable named QT_* on; WINEQT_* reaches the program as
# QT_*. QtTest writes to the debugger channel unless told to use the console. The locale is
# the same on every machine, and with it the ANSI code page the tests expect (Windows-1252).
set(wine_path)
foreach(folder ${TARNWICK_QT_BIN} ${TARNWICK_MINGW_DLLS})
    if(NOT IS_DIRECTORY ${folder})
        get_filename_component(folder ${folder} DIRECTORY)
    endif()
    string(REPLACE "/" "\\" folder "Z:${folder}")
    list(APPEND wine_path ${folder})
endforeach()
list(REMOVE_DUPLICATES wine_path)
string(REPLACE ";" "\\;" wine_path "${wine_path}")
set(wine_environment
    WINEPREFIX=${wine_prefix}
    LANG=en_US.UTF-8
    "WINEPATH=${wine_path}"
    WINEQT_QPA_PLATFORM=offscreen
    "WINEQT_QPA_FONTDIR=${wine_fonts}"
    WINEQT_FORCE_STDERR_LOGGING=1)
get_property(tests DIRECTORY PROPERTY TESTS)
foreach(test ${tests})
    if(test MATCHES "^wine_prefix")
        continue()
    endif()
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "${wine_environment}")
    set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED wine)
endforeach()

# The program itself on a virtual screen, with a screenshot of its window.
# Linked statically, so that it runs wherever it is started: beside the installed program too.
add_executable(first_window ${CMAKE_CURRENT_LIST_DIR}/first_window.cpp)
target_link_options(first_window PRIVATE -municode -static)
target_link_libraries(first_window PRIVATE ole32 uuid)
add_test(NAME windows_smoke
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/smoke.sh $<TARGET_FILE:tarnwick>
                 $<TARGET_FILE:first_window> ${PROJECT_BINARY_DIR}/windows-smoke.png)
set_tests_properties(windows_smoke PROPERTIES SKIP_RETURN_CODE 77
                     ENVIRONMENT "${wine_environment}" FIXTURES_REQUIRED wine)

# The window font as the system draws it: on Qt's own Windows platform, in Wine's null
# display driver (no X display), where the offscreen platform would draw with FreeType.
target_link_libraries(tst_windowfont PRIVATE tarnwick_ui)
set_tests_properties(tst_windowfont PROPERTIES
                     ENVIRONMENT_MODIFICATION "WINEQT_QPA_PLATFORM=set:windows;DISPLAY=unset:")
