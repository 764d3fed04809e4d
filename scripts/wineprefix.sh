#!/usr/bin/env bash
# Wine prefixes for the tests and the demo.
#   wineprefix.sh base            make the base prefix once (about 10 s)
#   wineprefix.sh copy DIR        DIR/prefix: a fresh copy of it, DIR/home: a private HOME
# Copies, never hard links: wineserver rewrites the hive files in place.
# COBALT_WINE_ARCH=win64 does the same for a 64-bit prefix, where our 32-bit
# programs run under WOW64 as on 64-bit Windows (DIR/arch records it).
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cache="${BUILD_CACHE:-$repo/.cache}"
arch="${COBALT_WINE_ARCH:-win32}"
case "$arch" in
  win32) base="$cache/wine-base" loader=wine ;;
  win64) base="$cache/wine-base64" loader=/usr/lib/wine/wine64 ;;
  *) echo "wineprefix: unknown COBALT_WINE_ARCH $arch" >&2; exit 2 ;;
esac

wine_env() {  # HOME private, no menu entries, no debugger, no Mono/Gecko prompts
  export HOME="$1" WINEPREFIX="$2" WINEARCH="$arch" WINEDEBUG=-all
  export WINEDLLOVERRIDES="winemenubuilder.exe=d;winedbg.exe=d;mscoree=;mshtml="
  export XDG_DATA_HOME="$1/.local/share" XDG_CONFIG_HOME="$1/.config" XDG_CACHE_HOME="$1/.cache"
  mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
}

# The profile folders of a new prefix link to $HOME; make them real folders.
unlink_profile() {
  local users="$1/drive_c/users"
  local link
  for link in "$users"/*/*; do
    if [ -L "$link" ]; then rm -f "$link" && mkdir -p "$link"; fi
  done
}

case "${1:-}" in
  base)
    if [ -f "$base/.ready-fonts" ]; then exit 0; fi
    rm -rf "$base" "$base-home"
    mkdir -p "$cache"
    (
      wine_env "$base-home" "$base"
      unset DISPLAY
      "$loader" wineboot -i >/dev/null 2>&1
      wineserver -w
      # Without a window manager (Xvfb) Wine draws the frames itself.
      "$loader" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
      wineserver -w
    )
    unlink_profile "$base"
    # Wine's own fonts (Tahoma, the Marlett of the caption buttons, the bitmap
    # fonts its registry names) where Windows keeps them: Debian's Wine finds
    # only what fontconfig knows and would draw in a substitute.
    cp /usr/share/wine/fonts/* "$base/drive_c/windows/Fonts/"
    touch "$base/.ready-fonts"
    echo "wineprefix: base prefix ready in $base"
    ;;
  copy)
    dir="${2:?usage: wineprefix.sh copy DIR}"
    [ -f "$base/.ready-fonts" ] || "$0" base
    # A process of the previous session may still be writing as it ends.
    for _ in 1 2 3 4 5; do
      rm -rf "$dir/prefix" "$dir/home" 2>/dev/null && break
      sleep 1
    done
    rm -rf "$dir/prefix" "$dir/home"
    mkdir -p "$dir/home/.local/share"
    cp -a "$base" "$dir/prefix"
    echo "$arch" >"$dir/arch"
    ;;
  *)
    echo "usage: wineprefix.sh base | copy DIR" >&2
    exit 2
    ;;
esac
