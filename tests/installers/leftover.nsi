; A careless program: its uninstaller removes its entry and program files
; but keeps the user's data file, so its folder stays, and forgets its
; shortcuts, which now point to a missing program. It names its silent
; uninstall, as many NSIS installers do.
!define NAME "Cobalt Test Leftover"
!define KEY "CobaltTestLeftover"
!define EXE "leftover.exe"

!macro ProgramExtras
  WriteRegStr HKLM "${ENTRY}" "QuietUninstallString" '"$INSTDIR\uninst.exe" /S'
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
