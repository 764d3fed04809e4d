; The Cobaltine installer: the registry cleaner, the uninstall manager and
; their help in one folder under Program Files, a Start menu folder with a
; shortcut to each program for all users, and an Uninstall entry; its
; uninstaller takes all of it away again.
; The build passes with -D: VERSION (major.minor.patch, the version of the
; programs' resources), BIN (the folder with cobaltine.exe, uninstaller.exe
; and help.chm), RESOURCES (the programs' pictures, for the icons) and OUTFILE.
; Silent: setup.exe /S (and /D=folder as the last option), uninst.exe /S.
Unicode true
SetCompressor /SOLID lzma
!include "FileFunc.nsh"
!include "x64.nsh"

!define PRODUCT "Cobaltine"
!define PUBLISHER "Quorvell"
!define HOMEPAGE "https://www.quorvell.com/"
!define ENTRY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define MENU "$SMPROGRAMS\${PRODUCT}"
!define CLEANER_LINK "Cobaltine.lnk"
!define MANAGER_LINK "Tidewell Uninstall Manager.lnk"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\${PRODUCT}"
RequestExecutionLevel admin
Icon "${RESOURCES}\cleaner\cobaltine.ico"
UninstallIcon "${RESOURCES}\uninstaller\uninstaller.ico"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) ${PUBLISHER}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Install"
  ; The shortcuts serve every user, as the programs in Program Files do.
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${BIN}\cobaltine.exe"
  File "${BIN}\uninstaller.exe"
  File "${BIN}\help.chm"
  WriteUninstaller "$INSTDIR\uninst.exe"

  CreateDirectory "${MENU}"
  CreateShortCut "${MENU}\${CLEANER_LINK}" "$INSTDIR\cobaltine.exe"
  CreateShortCut "${MENU}\${MANAGER_LINK}" "$INSTDIR\uninstaller.exe"

  ; What the folder now holds, in kilobytes rounded up; measured rather than
  ; declared, so it stays true when the programs grow.
  ${GetSize} "$INSTDIR" "/S=0B /G=1" $0 $1 $2
  IntOp $0 $0 + 1023
  IntOp $0 $0 / 1024
  ; The install day in local time, as Windows writes it: YYYYMMDD.
  ${GetTime} "" "L" $3 $4 $5 $6 $7 $8 $9

  WriteRegStr HKLM "${ENTRY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${ENTRY}" "UninstallString" '"$INSTDIR\uninst.exe"'
  WriteRegStr HKLM "${ENTRY}" "QuietUninstallString" '"$INSTDIR\uninst.exe" /S'
  WriteRegStr HKLM "${ENTRY}" "DisplayIcon" "$INSTDIR\cobaltine.exe,0"
  WriteRegStr HKLM "${ENTRY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${ENTRY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${ENTRY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${ENTRY}" "URLInfoAbout" "${HOMEPAGE}"
  WriteRegStr HKLM "${ENTRY}" "HelpLink" "${HOMEPAGE}"
  WriteRegDWORD HKLM "${ENTRY}" "EstimatedSize" $0
  WriteRegStr HKLM "${ENTRY}" "InstallDate" "$5$4$3"
  ; Nothing to change or repair: installing again replaces the files.
  WriteRegDWORD HKLM "${ENTRY}" "NoModify" 1
  WriteRegDWORD HKLM "${ENTRY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$INSTDIR\cobaltine.exe"
  Delete "$INSTDIR\uninstaller.exe"
  Delete "$INSTDIR\help.chm"
  Delete "$INSTDIR\uninst.exe"
  ; Only an empty folder goes: files the user put there stay with it.
  RMDir "$INSTDIR"
  Delete "${MENU}\${CLEANER_LINK}"
  Delete "${MENU}\${MANAGER_LINK}"
  RMDir "${MENU}"
  DeleteRegKey HKLM "${ENTRY}"

  ; The uninstall manager's folder removal pending for its next start, which
  ; will not come; it writes in the native view, on 64-bit Windows the 64-bit one.
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
  DeleteRegValue HKLM "Software\${PUBLISHER}" "RemoveDir"
  DeleteRegKey /ifempty HKLM "Software\${PUBLISHER}"
  ; Its choice to show system components, kept for the user who removes it.
  DeleteRegValue HKCU "Software\${PUBLISHER}\Tidewell" "ShowSystemComponents"
  DeleteRegKey /ifempty HKCU "Software\${PUBLISHER}\Tidewell"
  DeleteRegKey /ifempty HKCU "Software\${PUBLISHER}"
  ; The uninstall manager's list of known programs; the backups stay, and with
  ; them their folders.
  SetShellVarContext current
  Delete "$APPDATA\${PUBLISHER}\Tidewell\Last.txt"
  RMDir "$APPDATA\${PUBLISHER}\Tidewell"
  RMDir "$APPDATA\${PUBLISHER}"
SectionEnd
