# What both Windows toolchains share (cmake/mingw-i686.cmake, cmake/mingw-x86_64.cmake):
# the MinGW-w64 posix-threads compilers of AQ_MINGW_HOST, libraries from the cross prefix
# only, static linking, and Wine as CTest's emulator.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${AQ_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${AQ_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${AQ_MINGW_HOST}-windres)

if(NOT AQ_WINDOWS_PREFIX)
    if(DEFINED ENV{AQ_WINDOWS_PREFIX})
        set(AQ_WINDOWS_PREFIX "$ENV{AQ_WINDOWS_PREFIX}")
    else()
        set(AQ_WINDOWS_PREFIX "${CMAKE_CURRENT_LIST_DIR}/../build-windows/${AQ_DEFAULT_PREFIX}")
    endif()
endif()
get_filename_component(AQ_WINDOWS_PREFIX "${AQ_WINDOWS_PREFIX}" ABSOLUTE)
set(AQ_WINDOWS_PREFIX "${AQ_WINDOWS_PREFIX}" CACHE PATH "Prefix of the cross-built libraries")
# try_compile projects read this file again; they must find the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES AQ_WINDOWS_PREFIX)

# Libraries, headers and packages only from the cross prefix and the MinGW sysroot (zlib
# lives there), never from the build machine; programs (tools) only from the machine.
set(CMAKE_FIND_ROOT_PATH "${AQ_WINDOWS_PREFIX}" /usr/${AQ_MINGW_HOST})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} "${AQ_WINDOWS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Static archives only: the MinGW sysroot also holds import libraries (libz.dll.a), and a
# program that picked one would need the DLL beside it at run time. The platform files
# set the suffixes after this file is read; the override file is read after them.
set(CMAKE_USER_MAKE_RULES_OVERRIDE "${CMAKE_CURRENT_LIST_DIR}/mingw-static-libraries.cmake")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh")
