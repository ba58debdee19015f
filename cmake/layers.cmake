# The libraries of the tree each use only the libraries they name, so that dependencies run
# one way: the core down from shell/ to text/, everything down to the port headers, a backend
# only to the port headers, resources/ and its toolkit. Two checks refuse what runs the other
# way, at every build:
#
# - every #include "folder/file.h" of every file of the tree must name a file of its own
#   library or program or of one that it uses (cmake/check_layers.py, run before anything
#   compiles); see aq_write_layer_table below for what "uses" means for each kind;
# - every library links whole, with nothing but what it uses and a complete platform,
#   into a program of its own (aq_link_check_NAME), so that a call upward fails to link.
#
# An executable names its platform, the backend and the file system it runs on, in its
# AQ_PLATFORM property (aq_link_backend); every library that calls the platform links the
# interface library aqplatform, which puts those after it on the link line. No link group
# is needed: nothing below calls anything above.

find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(AQ_LAYER_TABLE ${PROJECT_BINARY_DIR}/layers.txt)
# The Linux build, which every `make test` runs first, checks that every file of the tree has
# a rule; the Windows build, and a build of what is installed alone (BUILD_TESTING off, as
# a package builds), check the files of what they build.
set(AQ_LAYER_CHECK_SCOPE --whole-tree)
if(WIN32 OR NOT BUILD_TESTING)
    set(AQ_LAYER_CHECK_SCOPE --built-files)
endif()
add_custom_target(aq_layer_check ALL
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/cmake/check_layers.py
            ${AQ_LAYER_CHECK_SCOPE} ${AQ_LAYER_TABLE} ${PROJECT_SOURCE_DIR}
    COMMENT "Checking that every include runs down the layers"
    VERBATIM)

# aq_library(NAME FOLDER SOURCES file... [HEADERS file...] USES library... [PLAIN
#            [SYSTEM_HEADERS name...]] [CHECK_PLATFORM library...])
# A static library of the folder's sources that uses the listed libraries and no other: its
# files may include only its own headers and those of the libraries in USES, and each of
# those must be included somewhere in it. A header belongs to the library that compiles the
# source file of the same name; HEADERS names those that have none.
# PLAIN: plain C++, which includes of the system's headers only the standard library's and
# the SYSTEM_HEADERS named.
# While AQ_RULES_ONLY is set (the Linux build reading what the Windows build makes), only
# the library's rule is recorded, so that every build checks every library's includes.
function(aq_library name folder)
    cmake_parse_arguments(PARSE_ARGV 2 AQ "PLAIN" ""
                          "SOURCES;HEADERS;USES;CHECK_PLATFORM;SYSTEM_HEADERS")
    set(files ${AQ_SOURCES} ${AQ_HEADERS})
    list(TRANSFORM files PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    set(system any)
    if(AQ_PLAIN)
        set(system plain ${AQ_SYSTEM_HEADERS})
    endif()
    if(AQ_RULES_ONLY)
        aq_add_layer_rule(${name} library ${folder} "${files}" "${AQ_USES}" "${AQ_USES}"
                          "${system}")
        return()
    endif()

    add_library(${name} STATIC ${AQ_SOURCES} ${AQ_HEADERS})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${AQ_USES})
    set_target_properties(${name} PROPERTIES AQ_FOLDER ${folder} AQ_KIND library
                                             AQ_SYSTEM_HEADERS "${system}")
    add_dependencies(${name} aq_layer_check)

    if(NOT AQ_CHECK_PLATFORM)
        set(AQ_CHECK_PLATFORM ${AQ_FULL_PLATFORM})
    endif()
    add_executable(aq_link_check_${name} ${PROJECT_SOURCE_DIR}/cmake/link_check.cpp)
    target_link_libraries(aq_link_check_${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>")
    set_target_properties(aq_link_check_${name} PROPERTIES AQ_PLATFORM "${AQ_CHECK_PLATFORM}"
                                                           AQ_KIND link-check)
endfunction()

# aq_foreign_rule(PATH folder...): the rule of the files at PATH (a file, or a folder and
# everything below it) that no library or program of this build compiles: the other
# system's programs, a project of its own, a file that only a test compiles. They may
# include from their own folder and the folders listed, and any system header.
function(aq_foreign_rule path)
    list(JOIN ARGN " " folders)
    set_property(GLOBAL APPEND PROPERTY AQ_LAYER_RULES
                 "rule ${path}\nkind foreign\npath ${path}\nfolders ${folders}\nend\n")
endfunction()

# The program of every link check, which includes nothing.
aq_foreign_rule(cmake/link_check.cpp)

# aq_link_backend(TARGET library...): the executable runs on these platform libraries.
function(aq_link_backend target)
    set_target_properties(${target} PROPERTIES AQ_PLATFORM "${ARGN}")
    target_link_libraries(${target} PRIVATE ${ARGN})
endfunction()

# The port headers (port/*.h): what the core and the backends share, in the core's words.
add_library(aqport INTERFACE)
target_include_directories(aqport INTERFACE ${PROJECT_SOURCE_DIR})
set(AQ_PORT_HEADERS
    port/platform.h
    port/platform_window.h
    port/messages.h
    port/file_system.h
    port/memory_pages.h
    port/temporary_file_name.h
    port/console_messages.h)
# The headers themselves lean on nothing but each other and the standard library.
set_target_properties(aqport PROPERTIES AQ_FOLDER port AQ_KIND library AQ_SYSTEM_HEADERS plain
                                        AQ_FILES "${AQ_PORT_HEADERS}")

# The platform as the core uses it: its headers, and the implementation the executable
# names in AQ_PLATFORM.
add_library(aqplatform INTERFACE)
target_link_libraries(aqplatform INTERFACE aqport "$<TARGET_PROPERTY:AQ_PLATFORM>")

# The platform that the link checks complete each library with, unless it names another,
# is AQ_FULL_PLATFORM: the desktop backend and the file system of the system built for.

# aq_add_layer_rule(NAME KIND FOLDER FILES USES PUBLIC SYSTEM): one rule of the table.
function(aq_add_layer_rule name kind folder files uses public system)
    set(rule "rule ${name}\nkind ${kind}\nfolder ${folder}\n")
    set(listed "")
    foreach(file IN LISTS files)
        cmake_path(RELATIVE_PATH file BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
        list(APPEND listed ${file})
    endforeach()
    list(JOIN listed " " listed)
    string(APPEND rule "files ${listed}\n")
    foreach(part uses public system)
        set(words "")
        foreach(word IN LISTS ${part})
            # Generator expressions and options are the link's business, not the includes'.
            if(NOT word MATCHES "^(\\$<|::@|-)")
                list(APPEND words ${word})
            endif()
        endforeach()
        list(JOIN words " " words)
        string(APPEND rule "${part} ${words}\n")
    endforeach()
    set_property(GLOBAL APPEND PROPERTY AQ_LAYER_RULES "${rule}end\n")
endfunction()

# Every target of the directory and those below it.
function(aq_collect_targets directory out)
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        aq_collect_targets(${subdirectory} below)
        list(APPEND targets ${below})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The table the include check reads, one rule a library or program, written once every
# target of the tree is known. What a rule lets its files include:
# - a library of aq_library: its own files, and those of the libraries it names (interface
#   libraries such as aqplatform or aqcore stand for what they link);
# - any other target (programs, test and benchmark helpers): its own files, and those of
#   everything it links, with what those link in turn, as CMake hands them on.
function(aq_write_layer_table)
    aq_collect_targets(${PROJECT_SOURCE_DIR} targets)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        get_target_property(kind ${target} AQ_KIND)
        if(type STREQUAL "UTILITY" OR kind STREQUAL "link-check")
            continue()
        endif()
        if(NOT kind)
            set(kind program)
        endif()
        get_target_property(directory ${target} SOURCE_DIR)
        get_target_property(folder ${target} AQ_FOLDER)
        if(NOT folder)
            cmake_path(RELATIVE_PATH directory BASE_DIRECTORY ${PROJECT_SOURCE_DIR}
                       OUTPUT_VARIABLE folder)
        endif()
        get_target_property(listed ${target} AQ_FILES)
        if(type STREQUAL "INTERFACE_LIBRARY")
            set(sources "")
            set(uses "")
        else()
            get_target_property(sources ${target} SOURCES)
            get_target_property(uses ${target} LINK_LIBRARIES)
        endif()
        get_target_property(public ${target} INTERFACE_LINK_LIBRARIES)
        get_target_property(system ${target} AQ_SYSTEM_HEADERS)
        if(listed)
            list(APPEND sources ${listed})
        endif()
        set(files "")
        foreach(source IN LISTS sources)
            if(source MATCHES "\\$<" OR NOT source MATCHES "\\.(h|cpp)$")
                continue()
            endif()
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${directory} NORMALIZE)
            cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${source} inside)
            cmake_path(IS_PREFIX PROJECT_BINARY_DIR ${source} generated)
            if(inside AND NOT generated)
                list(APPEND files ${source})
            endif()
        endforeach()
        foreach(part uses public)
            if(NOT ${part})
                set(${part} "")
            endif()
        endforeach()
        if(NOT system)
            set(system any)
        endif()
        aq_add_layer_rule(${target} ${kind} ${folder} "${files}" "${uses}" "${public}"
                          "${system}")
    endforeach()
    get_property(rules GLOBAL PROPERTY AQ_LAYER_RULES)
    list(JOIN rules "\n" text)
    file(CONFIGURE OUTPUT ${AQ_LAYER_TABLE} CONTENT "${text}" @ONLY)
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL aq_write_layer_table)
