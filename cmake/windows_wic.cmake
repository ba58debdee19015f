# The QGF codec of the Windows Imaging Component, qgf_wic.dll, for the width of this build
# (cmake/mingw-i686.cmake or cmake/mingw-x86_64.cmake): the plug-ins' reentrant decoder
# behind IWICBitmapDecoder, and its registration. It needs nothing of the platform: the
# decoder and the system's own COM, registry and shell. Read by cmake/windows.cmake and,
# for the 64-bit DLL alone, by CMakeLists.txt.
aq_library(aqwiccodec tools/wic
    SOURCES
        tools/wic/wic_decoder.cpp
        tools/wic/wic_picture.cpp
        tools/wic/wic_registration.cpp
    HEADERS tools/wic/wic_bounds.h tools/wic/wic_identity.h
    USES aqdecoder windowscodecs ole32 uuid advapi32 shell32
    CHECK_PLATFORM aqport)
target_compile_definitions(aqwiccodec PRIVATE AQ_VERSION="${PROJECT_VERSION}")

# Statically linked, as the programs are: a DLL that other programs load must bring its C++
# runtime and its thread library along, not find them. Stripped.
add_library(qgf_wic SHARED tools/wic/wic_module.cpp tools/wic/qgf_wic.def)
target_link_libraries(qgf_wic PRIVATE aqwiccodec)
set_target_properties(qgf_wic PROPERTIES PREFIX "" AQ_PLATFORM "")
target_link_options(qgf_wic PRIVATE -static -static-libgcc -static-libstdc++ -s
    # The exports keep their plain names, as COM looks them up, also where stdcall decorates.
    $<$<EQUAL:${CMAKE_SIZEOF_VOID_P},4>:-Wl,--enable-stdcall-fixup>)

aq_program_info(qgf_wic qgf_wic.dll Codec "Amber Quill View QGF codec for WIC" VFT_DLL)

# A program that reads pictures through WIC as any other does, for the tests.
add_executable(wic_client tests/win32/wic/wic_client.cpp)
target_link_libraries(wic_client PRIVATE windowscodecs ole32 uuid)
