# Read after CMake's Windows platform files (cmake/mingw-i686.cmake names it): only
# static archives are found, never import libraries of DLLs.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
