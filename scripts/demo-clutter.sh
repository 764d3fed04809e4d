#!/usr/bin/env bash
# Puts the demo's clutter into the Wine prefix of COBALT_WINE_DIR: the
# registry entries of demo/clutter.reg (64-bit programs', through the 64-bit
# registry editor) and demo/clutter32.reg (32-bit programs', through the
# 32-bit one, so that 64-bit Windows keeps them in its 32-bit view), and the
# files they name: a dead and a healthy shortcut, a help file, the 64-bit
# helper of Fabrikam Sync. The scan of scripts/demo.sh and the cleaner's
# end-to-end test start from this.
#   demo-clutter.sh TOOLS   TOOLS: the build's folder of makeshortcut.exe
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
tools="${1:?usage: demo-clutter.sh TOOLS}"
dir="${COBALT_WINE_DIR:?COBALT_WINE_DIR is not set}"
run="$repo/scripts/wine-run.sh"
drive_c="$dir/prefix/drive_c"

reg() { printf 'Z:%s' "${1//\//\\}"; }
"$run" --native regedit /S "$(reg "$repo/demo/clutter.reg")"
"$run" regedit /S "$(reg "$repo/demo/clutter32.reg")"
# A shortcut whose program was removed, one in the Start menu folder that the
# saved menu order keeps.
"$run" "$tools/makeshortcut.exe" \
  '%USERPROFILE%\Desktop\Northwind Reporter.lnk' 'C:\Program Files\Northwind Tools\nwreport.exe' \
  '%USERPROFILE%\Start Menu\Programs\Northwind Notes\Northwind Notes.lnk' 'C:\windows\notepad.exe' >/dev/null
# The help file of the installed program, and Fabrikam Sync's 64-bit files:
# the host sees the prefix's native System32.
mkdir -p "$drive_c/Program Files/Northwind Notes"
: >"$drive_c/Program Files/Northwind Notes/notes.chm"
: >"$drive_c/windows/system32/fabsync64.exe"
: >"$drive_c/windows/system32/fabsync64.dll"
