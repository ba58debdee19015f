# Run by `cmake --install` after the modules are in place (the variables come from the
# install step before it).
#
# gdk-pixbuf finds its modules through one cache file. The cache of the prefix is written
# anew from the system's modules and those of the prefix: with the prefix /usr that is
# the system's own cache, which now names the QGF module; under any other prefix it is a
# cache of its own, which programs read when GDK_PIXBUF_MODULE_FILE names it. A staged
# install (DESTDIR) writes no cache: the package's own trigger does that where it lands.
#
# gdk-pixbuf picks a module by the type GIO sees in a file's first bytes, and GIO knows
# image/x-qgf from the shared-mime-info package installed with the viewer: its database
# is brought up to date as well.
#
# The thumbnailer entry lets file managers make QGF thumbnails with gdk-pixbuf-thumbnailer;
# under a prefix other than the system's it names the prefix's cache.
set(prefix "${CMAKE_INSTALL_PREFIX}")
set(cache "${prefix}/${AQ_PIXBUF_CACHE_SUBPATH}")
set(system_cache "${AQ_PIXBUF_PREFIX}/${AQ_PIXBUF_CACHE_SUBPATH}")

if(NOT "$ENV{DESTDIR}" STREQUAL "")
    message(STATUS "Staged install: the gdk-pixbuf cache ${cache} is left to the package")
else()
    file(GLOB system_modules "${AQ_PIXBUF_MODULEDIR}/*.so")
    file(GLOB prefix_modules "${prefix}/${AQ_PIXBUF_MODULE_SUBDIR}/*.so")
    set(modules ${system_modules} ${prefix_modules})
    list(REMOVE_DUPLICATES modules)
    message(STATUS "Updating the gdk-pixbuf cache: ${cache}")
    # --update-cache writes the file whole, through a temporary file beside it.
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env GDK_PIXBUF_MODULE_FILE=${cache} ${AQ_HOST_PRELOAD}
                ASAN_OPTIONS=detect_leaks=0 ${AQ_PIXBUF_QUERY_LOADERS} --update-cache ${modules}
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "gdk-pixbuf-query-loaders failed (${status}): ${cache} not updated")
    endif()
    find_program(update_mime update-mime-database)
    if(update_mime AND EXISTS "${prefix}/share/mime/packages")
        message(STATUS "Updating the MIME database: ${prefix}/share/mime")
        execute_process(COMMAND ${update_mime} "${prefix}/share/mime" RESULT_VARIABLE status
                        OUTPUT_QUIET ERROR_QUIET)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "update-mime-database failed (${status}) on ${prefix}/share/mime")
        endif()
    elseif(NOT update_mime)
        message(STATUS "No update-mime-database: run it on ${prefix}/share/mime to see QGF files")
    endif()
endif()

# Paths are quoted in the entry, which can hold no quoting character of its own inside them.
foreach(path "${cache}" "${AQ_PIXBUF_THUMBNAILER}")
    if(path MATCHES "[\"`$\\\n]")
        message(FATAL_ERROR "A thumbnailer entry cannot name ${path}: use a path without \" ` $ or \\")
    endif()
endforeach()
# A literal % in the entry's command is written %%, as the Desktop Entry format asks: a
# prefix that holds "%u" would otherwise have the file's URI put in its place.
string(REPLACE "%" "%%" entry_cache "${cache}")
string(REPLACE "%" "%%" entry_thumbnailer "${AQ_PIXBUF_THUMBNAILER}")
if(cache STREQUAL system_cache)
    set(exec "\"${entry_thumbnailer}\" -s %s %u %o")
else()
    set(exec "env \"GDK_PIXBUF_MODULE_FILE=${entry_cache}\" \"${entry_thumbnailer}\" -s %s %u %o")
endif()
# Written where no other install (to another prefix, at the same time) writes its own.
string(MD5 install_id "$ENV{DESTDIR}${prefix}")
set(entry_dir "${AQ_THUMBNAILER_WORK}/${install_id}")
file(MAKE_DIRECTORY "${entry_dir}")
file(WRITE "${entry_dir}/qgf.thumbnailer"
     "[Thumbnailer Entry]\nTryExec=${AQ_PIXBUF_THUMBNAILER}\nExec=${exec}\nMimeType=image/x-qgf;\n")
file(INSTALL DESTINATION "${prefix}/share/thumbnailers" TYPE FILE
     FILES "${entry_dir}/qgf.thumbnailer")
