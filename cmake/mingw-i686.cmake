# Cross build for 32-bit Windows with MinGW-w64 (the posix-threads compilers), against
# the libraries that `make windows-toolchain` builds into its prefix:
#
#   cmake -S . -B build-windows/build -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
#
# Programs link statically (no MinGW DLLs to ship or to find under Wine), and CTest runs
# them under Wine through scripts/wine-run.sh, with code page 932.
#
# AQ_WINDOWS_PREFIX   where libpng, zlib's headers and GoogleTest are found (default:
#                     build-windows/prefix in this checkout; also read from the environment)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(AQ_MINGW_HOST i686-w64-mingw32)
set(AQ_DEFAULT_PREFIX prefix)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
