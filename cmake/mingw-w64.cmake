# Cross-builds volswp.exe for 64-bit Windows on Debian with MinGW-w64's POSIX-threads compilers
# (g++-mingw-w64-x86-64-posix): std::thread needs them, the win32-threads ones lack it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The tests that CTest runs go through Wine.
find_program(VOLSWP_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(VOLSWP_WINE NAMES wine64 wine)
if(VOLSWP_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VOLSWP_WINE})
endif()
