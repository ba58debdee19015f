# The folders of the tree are libraries, each using only the libraries it names, so that
# dependencies run one way: the core's folders down from shell/ to errors/, everything down
# to the platform headers, a backend only to the platform headers, resources/ and its
# toolkit. Two checks refuse what runs the other way, at every build:
#
# - every #include "folder/file.h" of a library's folder must name its own folder or a
#   folder of a library it uses (cmake/check_layers.py, run before any library compiles);
# - every library links whole, with nothing but what it uses and a complete platform,
#   into a program of its own (aq_link_check_NAME), so that a call upward fails to link.
#
# An executable names its platform, the backend and the file system it runs on, in its
# AQ_PLATFORM property (aq_link_backend); every library that calls the platform links the
# interface library aqplatform, which puts those after it on the link line. No link group
# is needed: nothing below calls anything above.

find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(AQ_LAYER_TABLE ${PROJECT_BINARY_DIR}/layers.txt)
add_custom_target(aq_layer_check ALL
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/cmake/check_layers.py
            ${AQ_LAYER_TABLE} ${PROJECT_SOURCE_DIR}
    COMMENT "Checking that every include runs down the layers"
    VERBATIM)

# The platform headers (platform/*.h): what the core and the backends share.
add_library(aqport INTERFACE)
target_include_directories(aqport INTERFACE ${PROJECT_SOURCE_DIR})
set_target_properties(aqport PROPERTIES AQ_FOLDER port)
# The headers themselves lean on nothing but each other and the standard library.
set_property(GLOBAL APPEND PROPERTY AQ_LAYER_LINES "port:  | plain")

# The platform as the core uses it: its headers, and the implementation the executable
# names in AQ_PLATFORM.
add_library(aqplatform INTERFACE)
target_link_libraries(aqplatform INTERFACE aqport "$<TARGET_PROPERTY:AQ_PLATFORM>")
set_target_properties(aqplatform PROPERTIES AQ_FOLDER port)

# The platform that the link checks complete each library with, unless it names another,
# is AQ_FULL_PLATFORM: the desktop backend and the file system of the system built for.

# aq_library(NAME FOLDER SOURCES file... USES library... [PLAIN [SYSTEM_HEADERS name...]]
#            [CHECK_PLATFORM library...])
# A static library of the folder's sources that uses the listed libraries and no other.
# PLAIN: plain C++, which includes of the system's headers only the standard library's and
# the SYSTEM_HEADERS named.
function(aq_library name folder)
    cmake_parse_arguments(PARSE_ARGV 2 AQ "PLAIN" "" "SOURCES;USES;CHECK_PLATFORM;SYSTEM_HEADERS")
    add_library(${name} STATIC ${AQ_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${AQ_USES})
    set_target_properties(${name} PROPERTIES AQ_FOLDER ${folder})
    add_dependencies(${name} aq_layer_check)

    # The folders it may include from: those of the libraries it uses.
    set(folders "")
    foreach(used IN LISTS AQ_USES)
        if(TARGET ${used})
            get_target_property(usedFolder ${used} AQ_FOLDER)
            if(usedFolder AND NOT usedFolder STREQUAL folder)
                list(APPEND folders ${usedFolder})
            endif()
        endif()
    endforeach()
    list(REMOVE_DUPLICATES folders)
    list(JOIN folders " " line)
    if(AQ_PLAIN)
        list(JOIN AQ_SYSTEM_HEADERS " " headers)
        string(APPEND line " | plain ${headers}")
    endif()
    set_property(GLOBAL APPEND PROPERTY AQ_LAYER_LINES "${folder}: ${line}")

    if(NOT AQ_CHECK_PLATFORM)
        set(AQ_CHECK_PLATFORM ${AQ_FULL_PLATFORM})
    endif()
    add_executable(aq_link_check_${name} ${PROJECT_SOURCE_DIR}/cmake/link_check.cpp)
    target_link_libraries(aq_link_check_${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>")
    set_target_properties(aq_link_check_${name} PROPERTIES AQ_PLATFORM "${AQ_CHECK_PLATFORM}")
endfunction()

# aq_layer_rule(FOLDER folder...): the include rule of a folder whose library this build does
# not make (the other system's backend), so that every build checks its includes all the
# same. Such a folder may include any system header, as a backend does.
function(aq_layer_rule folder)
    list(JOIN ARGN " " line)
    set_property(GLOBAL APPEND PROPERTY AQ_LAYER_LINES "${folder}: ${line}")
endfunction()

# aq_link_backend(TARGET library...): the executable runs on these platform libraries.
function(aq_link_backend target)
    set_target_properties(${target} PROPERTIES AQ_PLATFORM "${ARGN}")
    target_link_libraries(${target} PRIVATE ${ARGN})
endfunction()

# The table the include check reads, one line a folder, written once every library of the
# tree is known.
function(aq_write_layer_table)
    get_property(lines GLOBAL PROPERTY AQ_LAYER_LINES)
    list(SORT lines)
    list(JOIN lines "\n" text)
    file(CONFIGURE OUTPUT ${AQ_LAYER_TABLE} CONTENT "${text}\n")
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL aq_write_layer_table)
