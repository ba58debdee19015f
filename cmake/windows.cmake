# What the Windows build makes, beside the core that every build makes: the file system on
# Windows, the win32 backend, the program's resources and aqview.exe. Read by
# CMakeLists.txt when it cross-builds for Windows (cmake/mingw-i686.cmake), and by the
# Linux build with AQ_RULES_ONLY set, for the rules of these libraries and programs alone,
# so that every build checks their includes.

# The file system through the C runtime and KERNEL32, on ANSI paths, and the pages of memory.
aq_library(aqwindowsfiles platform/windows_files
    SOURCES
        platform/windows_files/console_text.cpp
        platform/windows_files/console_text.cpp
        platform/windows_files/windows_errors.cpp
        platform/windows_files/windows_files.cpp
        platform/windows_files/windows_memory_pages.cpp
        platform/windows_files/windows_output_file.cpp
    USES aqport)

# The native desktop: USER32, GDI32, SHELL32 and COMDLG32, with the A calls. It builds its
# menu and icon from nothing of resources/ at run time: the resource compiler made them from
# it, below.
aq_library(aqwin32 platform/win32
    HEADERS platform/win32/win32_handles.h
    SOURCES
        platform/win32/win32_dialogs.cpp
        platform/win32/win32_drawing.cpp
        platform/win32/win32_drop.cpp
        platform/win32/win32_message_loop.cpp
        platform/win32/win32_paint.cpp
        platform/win32/win32_program.cpp
        platform/win32/win32_text.cpp
        platform/win32/win32_window.cpp
    USES aqport user32 gdi32 shell32 comdlg32)

# What ends a crashed process with a failure, for the program and the test programs.
aq_library(aqwin32crashguard platform/win32
    SOURCES platform/win32/crash_guard.cpp)

if(AQ_RULES_ONLY)
    # The programs of the Windows build, and what only its tests compile.
    aq_foreign_rule(platform/win32 port resources)
    aq_foreign_rule(tests/win32 text errors surface files queue save shell resources port
                    platform/win32 platform/windows_files tests/support)
    aq_foreign_rule(tests/support/temp_dir_windows.cpp)
    aq_foreign_rule(tests/beside_windows_h.cpp port resources)
    # qgf.exe's answers on Windows, its console platform's, and the codec of the Windows
    # Imaging Component (cmake/windows_qgf.cmake, cmake/windows_wic.cmake).
    aq_foreign_rule(tools/qgf/windows tools/qgf queue files surface errors text port
                    platform/console platform/windows_files platform/win32)
    aq_foreign_rule(platform/console/visible_text_windows.cpp)
    aq_foreign_rule(platform/console/console_system_windows.cpp port)
    aq_foreign_rule(tools/wic files)
    return()
endif()

# The resources: the menu "FirstMenu" and the icon "FirstIco", written from the one
# description in resources/ by a program of the build machine's own compiler, so that
# the texts stay UTF-8 until the resource compiler makes UTF-16 of them.
find_program(AQ_HOST_CXX NAMES c++ g++ REQUIRED)
set(AQ_RESOURCE_DIR ${PROJECT_BINARY_DIR}/resources)
set(AQ_RESOURCE_WRITER ${AQ_RESOURCE_DIR}/write_resources)
set(AQ_HOST_FLAGS -std=c++20 -O1 -Wall -Wextra)
if(AQ_WERROR)
    list(APPEND AQ_HOST_FLAGS -Werror)
endif()
set(AQ_RESOURCE_SOURCES
    ${PROJECT_SOURCE_DIR}/platform/win32/write_resources.cpp
    ${PROJECT_SOURCE_DIR}/resources/menu_resource.cpp
    ${PROJECT_SOURCE_DIR}/resources/icon_resource.cpp)
add_custom_command(OUTPUT ${AQ_RESOURCE_WRITER}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${AQ_RESOURCE_DIR}
    COMMAND ${AQ_HOST_CXX} ${AQ_HOST_FLAGS} -I${PROJECT_SOURCE_DIR} ${AQ_RESOURCE_SOURCES}
            -o ${AQ_RESOURCE_WRITER}
    DEPENDS ${AQ_RESOURCE_SOURCES}
        ${PROJECT_SOURCE_DIR}/resources/menu_resource.h
        ${PROJECT_SOURCE_DIR}/resources/icon_resource.h
        ${PROJECT_SOURCE_DIR}/resources/commands.h
        ${PROJECT_SOURCE_DIR}/port/platform.h
    COMMENT "Building the resource writer for the build machine"
    VERBATIM)
set(AQ_RESOURCE_SCRIPT ${AQ_RESOURCE_DIR}/aqview.rc)
add_custom_command(OUTPUT ${AQ_RESOURCE_SCRIPT} ${AQ_RESOURCE_DIR}/FirstIco.ico
    COMMAND ${AQ_RESOURCE_WRITER} ${AQ_RESOURCE_SCRIPT} ${AQ_RESOURCE_DIR}/FirstIco.ico
    DEPENDS ${AQ_RESOURCE_WRITER}
    COMMENT "Writing the menu FirstMenu and the icon FirstIco"
    VERBATIM)
add_library(aqwin32resources OBJECT ${AQ_RESOURCE_SCRIPT})
target_include_directories(aqwin32resources PRIVATE ${AQ_RESOURCE_DIR})
set_source_files_properties(${AQ_RESOURCE_SCRIPT} PROPERTIES
    OBJECT_DEPENDS ${AQ_RESOURCE_DIR}/FirstIco.ico)

include(${CMAKE_CURRENT_LIST_DIR}/windows_program_info.cmake)

# The viewer: a GUI program (no console), linked statically, stripped. Large-address-aware:
# on a 64-bit Windows a 32-bit program then has 4 GiB of address space instead of 2, and
# a picture of 720 MB (16000 x 15000) finds room for its bitmap.
add_executable(aqview WIN32 platform/win32/win32_main.cpp)
target_link_libraries(aqview PRIVATE aqcore aqwin32resources aqwin32crashguard)
aq_link_backend(aqview aqwin32 aqwindowsfiles)
target_link_options(aqview PRIVATE -s -Wl,--large-address-aware)
aq_program_info(aqview aqview.exe Viewer "Amber Quill View" VFT_APP MANIFEST)

# qgf.exe, the converter.
include(${CMAKE_CURRENT_LIST_DIR}/windows_qgf.cmake)

# qgf_wic.dll, the codec for every program of the Windows Imaging Component.
include(${CMAKE_CURRENT_LIST_DIR}/windows_wic.cmake)

# The installer of them all.
include(${CMAKE_CURRENT_LIST_DIR}/windows_installer.cmake)
