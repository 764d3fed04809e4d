; A program that can be removed quietly: its entry has a QuietUninstallString
; ("uninst.exe /S", which shows nothing). Its uninstaller keeps the user's
; data file, so its folder stays, and forgets its shortcuts. The build makes
; a second program from it, "Cobalt Test Quiet Away", which the tests install
; outside Program Files (/D=).
!ifndef NAME
  !define NAME "Cobalt Test Quiet"
  !define KEY "CobaltTestQuiet"
!endif
!define EXE "quiet.exe"

!macro ProgramExtras
  WriteRegStr HKLM "${ENTRY}" "QuietUninstallString" '"$INSTDIR\uninst.exe" /S'
  WriteRegStr HKLM "${ENTRY}" "InstallLocation" "$INSTDIR"
  CreateDirectory "$INSTDIR\data"
  FileOpen $0 "$INSTDIR\data\user.dat" w
  FileWrite $0 "settings the uninstaller keeps$\r$\n"
  FileClose $0
!macroend

!macro UninstallFiles
  Delete "$INSTDIR\${EXE}"
  Delete "$INSTDIR\readme.txt"
  Delete "$INSTDIR\uninst.exe"
  RMDir "$INSTDIR"
!macroend

!include "program.nsh"
