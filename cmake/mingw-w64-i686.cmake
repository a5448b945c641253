# Cross build for 32-bit Windows with MinGW-w64 (Debian: g++-mingw-w64-i686-posix).
# The posix thread model is the one whose libstdc++ has std::mutex and
# std::thread; everything is linked statically, so the DLLs need no runtime
# DLLs beyond those of Windows itself.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(ZARED_MINGW_PREFIX i686-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${ZARED_MINGW_PREFIX}-gcc-posix ${ZARED_MINGW_PREFIX}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${ZARED_MINGW_PREFIX}-g++-posix ${ZARED_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${ZARED_MINGW_PREFIX}-windres REQUIRED)
find_program(ZARED_DLLTOOL NAMES ${ZARED_MINGW_PREFIX}-dlltool REQUIRED)

# Doubles are computed in SSE2 registers, as on x86-64, not in the x87's
# 80-bit ones: the same arithmetic gives the same bits on both builds.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

set(CMAKE_FIND_ROOT_PATH /usr/${ZARED_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs built for Windows run under Wine when the build runs them (tests).
find_program(ZARED_WINE NAMES wine)
if(ZARED_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZARED_WINE})
endif()
