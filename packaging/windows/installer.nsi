; The Windows installer of Amber Quill View, built on Linux with Debian's NSIS
; (`make windows-installer`, which names the files below on makensis's command line):
;
;   makensis -DVERSION=0.1.0 -DAQVIEW=aqview.exe -DQGF=qgf.exe -DCODEC32=qgf_wic.dll
;            -DCODEC64=qgf_wic64.dll -DLICENSE=LICENSE -DOUTFILE=setup.exe installer.nsi
;
; For every user of the machine: the viewer, the converter and the QGF codec in
; Program Files, the codec registered for the programs of both widths (a 64-bit Windows
; keeps a registry view for each, and its Explorer is 64-bit), a Start-menu entry, and an
; entry in the system's list of programs that uninstalls it. Runs without a word with /S.
; The uninstaller removes every file and key the installer made, and nothing else.

Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestSupportedOS all
ManifestDPIAware true

!include "LogicLib.nsh"
!include "MUI2.nsh"
!include "x64.nsh"

!define PRODUCT "Amber Quill View"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\AmberQuillView"
; SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST | SHCNF_FLUSH): Explorer drops what it
; knew of the .qgf type, its cached thumbnails among it, and asks the codec anew.
!define ASSOCIATIONS_CHANGED "shell32::SHChangeNotify(i 0x08000000, i 0x1000, p 0, p 0)"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} installer"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "MIT licence"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"

Function .onInit
    SetShellVarContext all
FunctionEnd

Function un.onInit
    SetShellVarContext all
FunctionEnd

; The 64-bit codec registers in the 64-bit view, by the 64-bit regsvr32: this installer is a
; 32-bit program, whose own calls reach the 32-bit view only.
!macro Register64 options
    ${If} ${RunningX64}
        ${DisableX64FSRedirection}
        ExecWait '"$SYSDIR\regsvr32.exe" /s ${options} "$INSTDIR\x64\qgf_wic.dll"'
        ${EnableX64FSRedirection}
    ${EndIf}
!macroend

Section "Install"
    SetOutPath "$INSTDIR"
    File "/oname=aqview.exe" "${AQVIEW}"
    File "/oname=qgf.exe" "${QGF}"
    File "/oname=qgf_wic.dll" "${CODEC32}"
    File "/oname=LICENSE.txt" "${LICENSE}"
    ${If} ${RunningX64}
        SetOutPath "$INSTDIR\x64"
        File "/oname=qgf_wic.dll" "${CODEC64}"
        SetOutPath "$INSTDIR"
    ${EndIf}
    WriteUninstaller "$INSTDIR\uninstall.exe"

    RegDLL "$INSTDIR\qgf_wic.dll"
    !insertmacro Register64 ""

    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\aqview.exe"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\aqview.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}

    System::Call "${ASSOCIATIONS_CHANGED}"
SectionEnd

Section "Uninstall"
    UnRegDLL "$INSTDIR\qgf_wic.dll"
    !insertmacro Register64 "/u"

    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    Delete "$INSTDIR\aqview.exe"
    Delete "$INSTDIR\qgf.exe"
    Delete "$INSTDIR\qgf_wic.dll"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\x64\qgf_wic.dll"
    Delete "$INSTDIR\uninstall.exe"
    ; Only when empty: whatever a user put there stays.
    RMDir "$INSTDIR\x64"
    RMDir "$INSTDIR"

    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    System::Call "${ASSOCIATIONS_CHANGED}"

    ; The uninstaller runs from a copy of itself in a folder of the temporary folder, so that
    ; it can remove its own file: the copy and its folder go at the next start of Windows,
    ; the copy first.
    ${If} $EXEDIR != $INSTDIR
        Delete /REBOOTOK "$EXEPATH"
        RMDir /REBOOTOK "$EXEDIR"
    ${EndIf}
SectionEnd
