# qgf.exe: the converter on Windows, the same commands on the same core as qgf on Linux,
# on the console platform over Windows' file system, with the Windows answers to what qgf
# asks of its system (tools/qgf/windows/). Read by cmake/windows.cmake.

# Text made safe for a console in the ANSI code page, and the platform without a window.
aq_library(aqconsoletext platform/console
    SOURCES platform/console/visible_text_windows.cpp
    HEADERS platform/console/visible_text.h)
aq_library(aqconsole platform/console
    SOURCES platform/console/console_platform.cpp platform/console/console_system_windows.cpp
    USES aqmemorydib aqconsoletext aqwindowsfiles aqport)

# The Windows files of qgf live in a folder of their own (tools/qgf/windows); the Linux
# build gives them a rule of their own (cmake/windows.cmake).
aq_library(qgfnames tools/qgf
    SOURCES
        tools/qgf/job_plan.cpp
        tools/qgf/windows/output_identity_windows.cpp
        tools/qgf/windows/output_landing_windows.cpp
    HEADERS tools/qgf/output_identity.h tools/qgf/output_landing.h
    USES aqpaths
    CHECK_PLATFORM aqconsole aqwindowsfiles)
# What a run over a collection takes, with the Windows answers to what it asks of its
# system (tools/qgf/windows/collection_system_windows.cpp: folders, links, times, lists).
aq_library(qgfcollections tools/qgf
    SOURCES
        tools/qgf/collection_plan.cpp
        tools/qgf/file_list.cpp
        tools/qgf/json_text.cpp
        tools/qgf/shard.cpp
        tools/qgf/shown_names.cpp
        tools/qgf/skip_rule.cpp
        tools/qgf/tree_walk.cpp
        tools/qgf/chunk_facts.cpp
        tools/qgf/windows/collection_system_windows.cpp
    HEADERS tools/qgf/collection_system.h
    USES qgfnames aqdecoder aqtext aqplatform
    CHECK_PLATFORM aqconsole aqwindowsfiles)
aq_library(qgfcommands tools/qgf
    SOURCES
        tools/qgf/command_line.cpp
        tools/qgf/batch_report.cpp
        tools/qgf/decode_commands.cpp
        tools/qgf/folder_of_output.cpp
        tools/qgf/folder_sync.cpp
        tools/qgf/header_swap.cpp
        tools/qgf/info_line.cpp
        tools/qgf/leftover_names.cpp
        tools/qgf/progress_line.cpp
        tools/qgf/refusal.cpp
        tools/qgf/rest_list.cpp
        tools/qgf/run_log.cpp
        tools/qgf/windows/run_log_windows.cpp
        tools/qgf/windows/console_stop_windows.cpp
        tools/qgf/windows/output_folder_windows.cpp
        tools/qgf/windows/standard_streams_windows.cpp
        tools/qgf/windows/system_windows.cpp
        tools/qgf/windows/worker_pool_windows.cpp
    HEADERS
        tools/qgf/system.h
        tools/qgf/leftovers.h
        tools/qgf/standard_streams.h
        tools/qgf/output_folder.h
        tools/qgf/worker_pool.h
        tools/qgf/windows/console_stop.h
        tools/qgf/windows/workers_windows.h
    USES qgfcollections qgfnames aqfiles aqsurface aqerrors aqtext aqconsoletext
        aqwin32crashguard aqwindowsfiles aqplatform
    CHECK_PLATFORM aqconsole aqwindowsfiles)
target_compile_definitions(qgfcommands PRIVATE AQ_VERSION="${PROJECT_VERSION}")

# A console program, linked statically and stripped like aqview.exe; a crash ends it (or a
# worker) with exit status 3 and one line, as it ends the viewer.
add_executable(qgf tools/qgf/main.cpp)
target_link_libraries(qgf PRIVATE qgfcommands)
aq_link_backend(qgf aqconsole aqwindowsfiles)
# Large-address-aware as the viewer: 4 GiB of address space on a 64-bit Windows.
target_link_options(qgf PRIVATE -s -Wl,--large-address-aware)
aq_program_info(qgf qgf.exe Converter "Amber Quill View QGF converter" VFT_APP MANIFEST)
