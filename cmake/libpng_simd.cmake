# aqpng: the libpng that the viewer, qgf, the tests and the benchmarks decode with.
#
# With AQ_PNG_SIMD, a static libpng built from Debian's own libpng1.6 source package with
# its SSE2 row filters (scripts/build-libpng.sh), which Debian's shared library leaves
# out: undoing the Avg and Paeth filters is a large part of a decode. It is built once
# into the build tree at configure time; a later configure finds it up to date and does
# nothing. Where the source cannot be fetched or built, one message says so and the
# system's libpng is used, until the marker file it names is removed.
#
# Where the machine has ISA-L (Debian's libisal-dev, on x86-64 and arm64), that libpng
# inflates through it (AQ_PNG_ISAL): the archive's calls of zlib's inflate are renamed to
# those of inflate/isal_zlib_calls.h, which inflate with ISA-L and give way to zlib wherever
# zlib's verdict could differ, so libpng and every transformation stay as they are.
#
# The plug-ins load into other programs, which have the system's libpng: they keep to it
# (aqpng_system), and so to zlib. The sanitizer build defaults to the system's library too,
# so that CI runs the suite on both libpngs and both inflaters; the fuzz build takes the
# one built here, whose decode target holds ISA-L's outcome to zlib's.

find_package(PNG REQUIRED)
find_package(ZLIB REQUIRED)

set(aq_png_simd_default OFF)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$"
   AND (NOT AQ_SANITIZE OR AQ_FUZZ))
    set(aq_png_simd_default ON)
endif()
option(AQ_PNG_SIMD "Link a static libpng built from Debian's source with its SSE2 filters"
       ${aq_png_simd_default})

# ISA-L's inflate, where the system has it for this processor.
set(AQ_ISAL_FOUND OFF)
if(NOT WIN32 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|aarch64|arm64)$")
    find_package(PkgConfig)
    if(PKG_CONFIG_FOUND)
        pkg_check_modules(ISAL IMPORTED_TARGET libisal)
        if(ISAL_FOUND)
            set(AQ_ISAL_FOUND ON)
        endif()
    endif()
endif()
option(AQ_PNG_ISAL "Have the from-source libpng inflate through ISA-L" ${AQ_ISAL_FOUND})

add_library(aqpng_system INTERFACE)
target_link_libraries(aqpng_system INTERFACE PNG::PNG)
add_library(aqpng INTERFACE)
set(AQ_PNG_SIMD_BUILT OFF)
set(AQ_PNG_ISAL_BUILT OFF)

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
        set(archive ${prefix}/lib/libpng16.a)
        set(links "ZLIB::ZLIB;m")
        if(AQ_PNG_ISAL AND AQ_ISAL_FOUND)
            # The same archive with its inflate calls renamed to the layer's, made again
            # whenever the archive or the list of calls changes.
            set(renamed ${root}/libpng16-isal.a)
            set(calls ${PROJECT_SOURCE_DIR}/inflate/renamed_calls.txt)
            if(NOT EXISTS ${renamed} OR ${archive} IS_NEWER_THAN ${renamed}
               OR ${calls} IS_NEWER_THAN ${renamed})
                execute_process(
                    COMMAND ${CMAKE_OBJCOPY} --redefine-syms=${calls} ${archive} ${renamed}.part
                    RESULT_VARIABLE renamed_result)
                if(NOT renamed_result EQUAL 0)
                    message(FATAL_ERROR "AQ_PNG_ISAL: ${CMAKE_OBJCOPY} could not rename the "
                                        "inflate calls of ${archive}")
                endif()
                file(RENAME ${renamed}.part ${renamed})
            endif()
            set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${calls})
            set(archive ${renamed})
            set(links "aqisalinflate;${links}")
            set(AQ_PNG_ISAL_BUILT ON)
        endif()
        add_library(aq_libpng_simd STATIC IMPORTED)
        set_target_properties(aq_libpng_simd PROPERTIES
            IMPORTED_LOCATION ${archive}
            INTERFACE_INCLUDE_DIRECTORIES ${prefix}/include
            INTERFACE_LINK_LIBRARIES "${links}")
        target_link_libraries(aqpng INTERFACE aq_libpng_simd)
        # A program that links Qt also has the shared libpng loaded, by QtGui: exported, the
        # static copy's symbols would take the place of the shared library's for QtGui too.
        cmake_path(GET archive FILENAME archive_name)
        target_link_options(aqpng INTERFACE -Wl,--exclude-libs,${archive_name})
        set(AQ_PNG_SIMD_BUILT ON)
        message(STATUS "libpng with SSE2 filters: ${archive}")
    endif()
endif()
if(NOT AQ_PNG_SIMD_BUILT)
    target_link_libraries(aqpng INTERFACE PNG::PNG)
endif()
