# Cross build for 64-bit Windows with MinGW-w64, of the QGF codec alone (qgf_wic.dll and
# the WIC client that tests it): a 64-bit Windows runs a 64-bit Explorer, which loads only
# 64-bit codecs. The programs stay 32-bit (cmake/mingw-i686.cmake).
#
#   cmake -S . -B build-windows/build64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake
#
# AQ_WINDOWS_PREFIX   where the 64-bit libpng is found (default: build-windows/prefix64)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(AQ_MINGW_HOST x86_64-w64-mingw32)
set(AQ_DEFAULT_PREFIX prefix64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
