; One test program: its payload, a readme, Start Menu and Desktop shortcuts,
; an uninstaller and its Uninstall entry.
; The including script defines NAME (display name and folder), KEY (the
; Uninstall subkey), EXE (the payload's file name) and the macros
; ProgramExtras (more install steps and entry values) and UninstallFiles
; (what its uninstaller deletes). The build passes PAYLOAD, README and
; OUTFILE with -D.
Unicode true
Name "${NAME}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\${NAME}"
RequestExecutionLevel admin
ShowInstDetails nevershow
ShowUninstDetails nevershow

!define ENTRY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${KEY}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Install"
  SetOutPath "$INSTDIR"
  File "/oname=${EXE}" "${PAYLOAD}"
  File "/oname=readme.txt" "${README}"
  WriteUninstaller "$INSTDIR\uninst.exe"
  CreateDirectory "$SMPROGRAMS\${NAME}"
  CreateShortCut "$SMPROGRAMS\${NAME}\${NAME}.lnk" "$INSTDIR\${EXE}"
  CreateShortCut "$DESKTOP\${NAME}.lnk" "$INSTDIR\${EXE}"
  WriteRegStr HKLM "${ENTRY}" "DisplayName" "${NAME}"
  WriteRegStr HKLM "${ENTRY}" "UninstallString" '"$INSTDIR\uninst.exe"'
  !insertmacro ProgramExtras
SectionEnd

Section "Uninstall"
  !insertmacro UninstallFiles
  DeleteRegKey HKLM "${ENTRY}"
SectionEnd
