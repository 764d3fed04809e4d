#!/usr/bin/env bash
# Runs a benchmark of the Windows build in a throwaway Wine prefix of its own,
# so the synthetic registry and files never reach another prefix:
#   bench/wine.sh scanbench --scale 0.25 --runs 2
#   bench/wine.sh listbench --entries 1000 --runs 3
#   bench/wine.sh listpaintbench --rows 100000     (under Xvfb, X11 driver)
# Build first: cmake --preset windows -B build/bench-windows -DCOBALT_BENCH=ON
#              -DCMAKE_BUILD_TYPE=Release && cmake --build build/bench-windows
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${COBALT_BENCH_BUILD:-$repo/build/bench-windows}"
name="${1:?usage: bench/wine.sh scanbench|listbench|listpaintbench ARGS...}"
shift
exe="$build/bench/$name.exe"
[ -f "$exe" ] || { echo "bench/wine.sh: $exe is not built" >&2; exit 2; }
dir="$build/wine-$name"
export COBALT_WINE_DIR="$dir"
xvfb=""
cleanup() {
  "$repo/scripts/wine-session.sh" stop "$dir" || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
if [ "$name" = listpaintbench ]; then
  # Painting needs pixels: a real display driver on a display of its own.
  "$repo/scripts/wineprefix.sh" copy "$dir" >/dev/null
  display=":$((300 + RANDOM % 200))"
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  sleep 1
  DISPLAY="$display" "$repo/scripts/wine-run.sh" "$exe" "$@"
else
  "$repo/scripts/wine-session.sh" start "$dir" "$build/tests/wine/keepalive.exe" >/dev/null
  "$repo/scripts/wine-run.sh" "$exe" "$@"
fi
