#!/usr/bin/env bash
# Runs a Windows program in the private prefix of COBALT_WINE_DIR (made by
# wine-session.sh start). CTest's emulator for the Windows build.
#   wine-run.sh [--native] PROGRAM ARGS...
# --native: in a 64-bit prefix, the 64-bit loader, so that Wine's own
# programs found by name are the 64-bit ones (the 64-bit registry editor,
# which writes and exports the native view, its 32-bit keys under
# Wow6432Node); without it `regedit` is the 32-bit editor, as 32-bit
# installers see the registry. In a 32-bit prefix both are the same.
set -euo pipefail
dir="${COBALT_WINE_DIR:?COBALT_WINE_DIR is not set}"
loader=wine
if [ "${1:-}" = --native ]; then
  shift
  [ "$(cat "$dir/arch" 2>/dev/null)" = win64 ] && loader=/usr/lib/wine/wine64
fi
export HOME="$dir/home" WINEPREFIX="$dir/prefix" WINEARCH=win32 WINEDEBUG=${WINEDEBUG:--all}
# The 32-bit loader runs our programs in a 64-bit prefix too, under WOW64;
# it must not be told the prefix is 32-bit.
if [ "$(cat "$dir/arch" 2>/dev/null)" = win64 ]; then unset WINEARCH; fi
export WINEDLLOVERRIDES="winemenubuilder.exe=d;winedbg.exe=d;mscoree=;mshtml="
export XDG_DATA_HOME="$dir/home/.local/share" XDG_CONFIG_HOME="$dir/home/.config" XDG_CACHE_HOME="$dir/home/.cache"
exec "$loader" "$@"
