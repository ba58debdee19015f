# The installer, with Debian's NSIS (packaging/windows/installer.nsi, through
# scripts/windows-installer.sh): the programs of this tree and the 64-bit codec of the tree
# beside it (AQ_WINDOWS64_BUILD, which scripts/windows-build.sh builds first). Read by
# cmake/windows.cmake.
set(AQ_WINDOWS64_BUILD "" CACHE PATH "The 64-bit Windows tree whose qgf_wic.dll the installer and the codec's test take")
find_program(AQ_MAKENSIS makensis)
if(AQ_WINDOWS64_BUILD AND AQ_MAKENSIS)
    set(AQ_INSTALLER ${PROJECT_BINARY_DIR}/AmberQuillView-${PROJECT_VERSION}-setup.exe)
    add_custom_command(OUTPUT ${AQ_INSTALLER}
        COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/windows-installer.sh ${PROJECT_BINARY_DIR}
                ${AQ_WINDOWS64_BUILD} ${AQ_INSTALLER}
        DEPENDS aqview qgf qgf_wic ${AQ_WINDOWS64_BUILD}/qgf_wic.dll
            ${PROJECT_SOURCE_DIR}/packaging/windows/installer.nsi
            ${PROJECT_SOURCE_DIR}/scripts/windows-installer.sh ${PROJECT_SOURCE_DIR}/LICENSE
        COMMENT "Building the installer with NSIS"
        VERBATIM)
    add_custom_target(windows_installer ALL DEPENDS ${AQ_INSTALLER})
else()
    message(STATUS "No AQ_WINDOWS64_BUILD or no makensis: the installer is not made")
endif()
