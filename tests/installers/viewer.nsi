; A program whose entry has no install folder (it follows from the
; uninstall command), a modify command, no size (the folder is measured),
; a readme and comments.
!define NAME "Cobalt Test Viewer"
!define KEY "CobaltTestViewer"
!define EXE "viewer.exe"

!macro ProgramExtras
  WriteRegStr HKLM "${ENTRY}" "ModifyPath" '"$INSTDIR\${EXE}" /modify'
  WriteRegStr HKLM "${ENTRY}" "Readme" "$INSTDIR\readme.txt"
  WriteRegStr HKLM "${ENTRY}" "Comments" "Views nothing; installed for tests."
!macroend

!macro UninstallFiles
  Delete "$INSTDIR\${EXE}"
  Delete "$INSTDIR\readme.txt"
  Delete "$INSTDIR\uninst.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${NAME}\${NAME}.lnk"
  RMDir "$SMPROGRAMS\${NAME}"
  Delete "$DESKTOP\${NAME}.lnk"
!macroend

!include "program.nsh"
