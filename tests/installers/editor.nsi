; A program with a complete Uninstall entry: install folder, icon, version,
; publisher, links, size, date, and no modify command allowed.
!define NAME "Cobalt Test Editor"
!define KEY "CobaltTestEditor"
!define EXE "editor.exe"

!macro ProgramExtras
  WriteRegStr HKLM "${ENTRY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${ENTRY}" "DisplayIcon" "$INSTDIR\${EXE},0"
  WriteRegStr HKLM "${ENTRY}" "DisplayVersion" "2.4.1"
  WriteRegStr HKLM "${ENTRY}" "Publisher" "Cobalt Test Software"
  WriteRegStr HKLM "${ENTRY}" "URLInfoAbout" "http://www.example.com/editor"
  WriteRegStr HKLM "${ENTRY}" "HelpLink" "http://www.example.com/editor/help"
  WriteRegDWORD HKLM "${ENTRY}" "EstimatedSize" 2048
  WriteRegStr HKLM "${ENTRY}" "InstallDate" "20240115"
  WriteRegDWORD HKLM "${ENTRY}" "NoModify" 1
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
