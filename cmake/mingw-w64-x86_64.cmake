# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 GCC (POSIX threads, which keeps
# std::thread and the 80-bit long double). TREVIAN_WINDOWS_PREFIX is the folder that
# scripts/windows-toolchain filled with Qt and the libraries; it is searched, the build machine's
# own libraries never are.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TREVIAN_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${TREVIAN_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TREVIAN_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TREVIAN_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${TREVIAN_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${TREVIAN_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT TREVIAN_WINDOWS_PREFIX AND DEFINED ENV{TREVIAN_WINDOWS_PREFIX})
    set(TREVIAN_WINDOWS_PREFIX $ENV{TREVIAN_WINDOWS_PREFIX})
endif()
# Try-compile projects run this file again: hand the prefix on to them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TREVIAN_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${TREVIAN_MINGW_TRIPLE})
if(TREVIAN_WINDOWS_PREFIX)
    list(APPEND CMAKE_FIND_ROOT_PATH ${TREVIAN_WINDOWS_PREFIX})
    list(APPEND CMAKE_PREFIX_PATH ${TREVIAN_WINDOWS_PREFIX})
    # pkg-config sees only the cross-built libraries.
    set(ENV{PKG_CONFIG_LIBDIR} ${TREVIAN_WINDOWS_PREFIX}/lib/pkgconfig)
    set(ENV{PKG_CONFIG_PATH} "")
    set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
