# Cross build for 64-bit Windows with Debian's mingw-w64 (posix threads). Tests run through wine,
# in a prefix inside the build folder, so that nothing is written to the user's ~/.wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(DTG_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${DTG_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DTG_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${DTG_MINGW_PREFIX}-windres)

# Libraries and headers of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${DTG_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Wine as a Japanese Windows (code page 932), quiet, with its prefix in this build folder.
set(CMAKE_CROSSCOMPILING_EMULATOR
    /usr/bin/env;WINEDEBUG=-all;WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix;LANG=ja_JP.UTF-8;/usr/lib/wine/wine64)
