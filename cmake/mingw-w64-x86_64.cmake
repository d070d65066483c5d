# Cross-builds the 64-bit Windows program on Debian with mingw-w64 (GCC, posix threads)
# against Qt 6.4.2 for Windows, as scripts/windows-qt provides it. moc, rcc and uic are
# Debian's own Qt 6.4.2 tools (qt6-base-dev-tools): host and target versions must match.
# ctest runs the test programs under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triple}-windres)
# GCC 12 warns of a maybe uninitialized QString inside std::optional<QString> where Qt's
# headers are inlined into this target's optimised code; a known false positive, which would
# break the build with warnings as errors.
set(CMAKE_CXX_FLAGS_INIT -Wno-maybe-uninitialized)

# Where scripts/windows-qt keeps the Windows Qt: a cache folder outside the checkout.
if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(default_qt $ENV{XDG_CACHE_HOME}/tarnwick/qt6-win64-6.4.2)
else()
    set(default_qt $ENV{HOME}/.cache/tarnwick/qt6-win64-6.4.2)
endif()
set(TARNWICK_WINDOWS_QT ${default_qt} CACHE PATH "Qt 6.4.2 for Windows (scripts/windows-qt)")
set(QT_HOST_PATH /usr CACHE PATH "The build machine's Qt, for moc, rcc and uic")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake
    CACHE PATH "The CMake packages of the build machine's Qt")

# Libraries, headers and packages from the mingw-w64 sysroot and the Windows Qt only;
# programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triple} ${TARNWICK_WINDOWS_QT})
list(APPEND CMAKE_PREFIX_PATH ${TARNWICK_WINDOWS_QT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under Wine, started as every script here starts it (tests/windows/wine).
find_program(TARNWICK_WINE wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(TARNWICK_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/windows/wine)
endif()
