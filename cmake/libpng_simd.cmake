# aqpng: the libpng that the viewer, qgf, the tests and the benchmarks decode with.
#
# With AQ_PNG_SIMD, a static libpng built from Debian's own libpng1.6 source package with
# its SSE2 row filters (scripts/build-libpng.sh), which Debian's shared library leaves
# out: undoing the Avg and Paeth filters is a large part of a decode. It is built once
# into the build tree at configure time; a later configure finds it up to date and does
# nothing. Where the source cannot be fetched or built, one message says so and the
# system's libpng is used, until the marker file it names is removed.
#
# The plug-ins load into other programs, which have the system's libpng: they keep to it
# (aqpng_system). The sanitizer and fuzz builds default to the system's library too, so
# that CI runs the suite on both.

find_package(PNG REQUIRED)
find_package(ZLIB REQUIRED)

set(aq_png_simd_default OFF)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$"
   AND NOT AQ_SANITIZE AND NOT AQ_FUZZ)
    set(aq_png_simd_default ON)
endif()
option(AQ_PNG_SIMD "Link a static libpng built from Debian's source with its SSE2 filters"
       ${aq_png_simd_default})

add_library(aqpng_system INTERFACE)
target_link_libraries(aqpng_system INTERFACE PNG::PNG)
add_library(aqpng INTERFACE)
set(AQ_PNG_SIMD_BUILT OFF)

if(AQ_PNG_SIMD AND NOT WIN32)
    set(root ${CMAKE_BINARY_DIR}/libpng-simd)
    set(prefix ${root}/prefix)
    set(log ${root}/build.log)
    set(failed ${root}/failed)
    # The compiler's own triplet as Debian names it (clang's -dumpmachine says
    # x86_64-pc-linux-gnu, its library architecture x86_64-linux-gnu, as gcc's).
    if(CMAKE_LIBRARY_ARCHITECTURE)
        set(host ${CMAKE_LIBRARY_ARCHITECTURE})
    else()
        execute_process(COMMAND ${CMAKE_C_COMPILER} -dumpmachine
                        OUTPUT_VARIABLE host OUTPUT_STRIP_TRAILING_WHITESPACE)
    endif()
    # As many jobs as the make that configures asks for (JOBS), or the processors there are.
    cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
    if(DEFINED ENV{JOBS} AND NOT "$ENV{JOBS}" STREQUAL "")
        set(jobs $ENV{JOBS})
    endif()
    if(EXISTS ${failed})
        set(result "failed before")
    else()
        file(MAKE_DIRECTORY ${root})
        execute_process(
            COMMAND ${CMAKE_COMMAND} -E env CC=${CMAKE_C_COMPILER} JOBS=${jobs}
                    bash ${PROJECT_SOURCE_DIR}/scripts/build-libpng.sh ${host} ${prefix}
                    --enable-intel-sse
            RESULT_VARIABLE result OUTPUT_FILE ${log} ERROR_FILE ${log})
        if(NOT result EQUAL 0 OR NOT EXISTS ${prefix}/lib/libpng16.a)
            file(WRITE ${failed} "see ${log}\n")
        endif()
    endif()
    if(EXISTS ${failed})
        message(WARNING "AQ_PNG_SIMD: libpng with its SSE2 filters could not be fetched or "
                        "built (${log}); using the system's libpng. Remove ${failed} to try "
                        "again, or configure with -DAQ_PNG_SIMD=OFF.")
    else()
        add_library(aq_libpng_simd STATIC IMPORTED)
        set_target_properties(aq_libpng_simd PROPERTIES
            IMPORTED_LOCATION ${prefix}/lib/libpng16.a
            INTERFACE_INCLUDE_DIRECTORIES ${prefix}/include
            INTERFACE_LINK_LIBRARIES "ZLIB::ZLIB;m")
        target_link_libraries(aqpng INTERFACE aq_libpng_simd)
        # A program that links Qt also has the shared libpng loaded, by QtGui: exported, the
        # static copy's symbols would take the place of the shared library's for QtGui too.
        target_link_options(aqpng INTERFACE -Wl,--exclude-libs,libpng16.a)
        set(AQ_PNG_SIMD_BUILT ON)
        message(STATUS "libpng with SSE2 filters: ${prefix}/lib/libpng16.a")
    endif()
endif()
if(NOT AQ_PNG_SIMD_BUILT)
    target_link_libraries(aqpng INTERFACE PNG::PNG)
endif()
