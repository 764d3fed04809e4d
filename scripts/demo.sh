#!/usr/bin/env bash
# Builds the cleaner and starts it under Wine on a demo registry: a private
# 64-bit prefix (build/demo) with the clutter of demo/clutter.reg (64-bit
# programs') and demo/clutter32.reg (32-bit programs'), and a dead and a
# healthy shortcut. Your own Wine prefix and home folder are not touched.
#   scripts/demo.sh                with a display: the cleaner, yours to use
#                                  (either way first the same scan from the
#                                  command line: build/demo/cobaltine-report.json)
#   scripts/demo.sh                without one: under Xvfb, a scan and an export
#                                  through the window's menus; the report and
#                                  screenshots are left in build/demo/
#   scripts/demo.sh --screenshots  always under Xvfb: the same, then a repair
#                                  and the Restore dialog, then the uninstall
#                                  manager over the test programs; the pictures
#                                  of the README, cropped to their windows, in docs/
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"

mode="${1:-}"
case "$mode" in
  "" | --screenshots) ;;
  *) echo "usage: scripts/demo.sh [--screenshots]" >&2; exit 2 ;;
esac

scripts/bootstrap.sh
cmake --preset windows >/dev/null
# The programs as installed: bin/ holds them beside help.chm.
targets=(cobaltine_setup makeshortcut waitwindow)
[ "$mode" = --screenshots ] && targets+=(cobalt_test_payload cobalt_test_installers)
cmake --build build/windows -j "$(nproc)" --target "${targets[@]}"
exe="$repo/build/windows/bin/cobaltine.exe"
tools="$repo/build/windows/tools"

demo="$repo/build/demo"
# 64-bit Windows, as most users have it: our 32-bit programs see it through
# WOW64. COBALT_WINE_ARCH=win32 gives a 32-bit Windows instead.
export COBALT_WINE_ARCH="${COBALT_WINE_ARCH:-win64}"
scripts/wineprefix.sh copy "$demo"
export COBALT_WINE_DIR="$demo"
scripts/demo-clutter.sh "$tools"
echo "demo: registry clutter and shortcuts in $demo/prefix"
# The same scan from the command line, as an administrator's script runs it
# (docs/command-line.md): no window, a json report, exit code 1 for problems found.
rc=0
scripts/wine-run.sh "$exe" /scan /quiet /format:json "/report:Z:${demo//\//\\}\\cobaltine-report.json" </dev/null || rc=$?
[ "$rc" = 1 ] || { echo "demo: cobaltine.exe /scan ended with exit code $rc, not 1" >&2; exit 1; }
echo "demo: cobaltine.exe /scan /format:json wrote $demo/cobaltine-report.json (exit code $rc: problems found)"
# That Wine session ran without a display; the cleaner's starts with its own.
WINEPREFIX="$demo/prefix" wineserver -w

finish() { WINEPREFIX="$demo/prefix" wineserver -k >/dev/null 2>&1 || true; }
trap finish EXIT

if [ -z "$mode" ] && [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  scripts/wine-run.sh "$exe"
  exit 0
fi

# --- A virtual display, and the cleaner driven through its windows. ---

fail() {
  echo "demo: $*" >&2
  exit 1
}

# The visible window whose title matches the pattern, waited for.
window_of() {
  timeout "${2:-30}" xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1
}

# Waits until no visible window's title matches the pattern.
wait_gone() {
  local end=$((SECONDS + ${2:-30}))
  while xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$end" ] || fail "the window '$1' did not close"
    sleep 0.2
  done
}

# A click on the window's caption gives it the keyboard: without a window
# manager, activating it by request does not.
take_keyboard() {
  local X Y WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + 8)) click 1
  sleep 0.3
}

# Keys one after another, as a keyboard user presses them.
keys() { xdotool key --delay 300 "$@"; }

# Waits until the window titled $1 shows a control titled $2 (the progress
# dialog's Cancel button becomes Close when the work is done) and prints the
# texts of the window's controls. The controls are Wine's own, not X windows,
# so a helper in the same Wine session looks.
wait_control() {
  scripts/wine-run.sh "$tools/waitwindow.exe" "$1" "$2" "$3" | tr -d '\r'
}

# The window's picture, cut from the screen, so that what overlaps it shows too;
# without the time stamps, so that an unchanged window gives the same file.
shot() {
  local X Y WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$1")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -strip "$2"
}

display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb=$!
trap 'finish; kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY="$display"
for _ in $(seq 50); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.2
done
xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not start on $display"

report="$demo/cobaltine-report.txt"
[ "$mode" = --screenshots ] && mkdir -p docs
rm -f "$report" "$demo"/cobaltine-*.png
scripts/wine-run.sh "$exe" >/dev/null 2>&1 &
main=$(window_of '^Cobaltine$' 60)
[ -n "$main" ] || fail "the main window did not appear"
sleep 1

# Action > Scan registry for problems.
take_keyboard "$main"
keys F10 Right Down Return
dialog=$(window_of '^Scaning\.\.\.$' 30)
[ -n "$dialog" ] || fail "the scan did not start"
summary=$(wait_control 'Scaning...' Close 600) || fail "the scan did not end within 10 minutes"
sleep 1  # the last repaint of the dialog
import -window root "$demo/cobaltine-scan.png"
[ "$mode" = --screenshots ] && shot "$dialog" docs/cobaltine-scan.png
echo "demo: the scan ended:"
grep -v -x -e Close -e Repair <<<"$summary" | sed 's/^/  /'

# Close the dialog: Esc presses its Close button.
take_keyboard "$dialog"
keys Escape
wait_gone '^Scaning\.\.\.$'
sleep 1
import -window root "$demo/cobaltine-main.png"
[ "$mode" = --screenshots ] && shot "$main" docs/cobaltine-main.png

# File > Export ..., a full path in the Save As dialog, then OK on the notice.
take_keyboard "$main"
keys F10 Down Return
save=$(window_of '^Save As$' 30)
[ -n "$save" ] || fail "File > Export did not open the Save As dialog"
take_keyboard "$save"
xdotool type --delay 40 "Z:${report//\//\\}"
keys Return
notice=$(wait_control Information OK 30) || fail "the report was not saved"
take_keyboard "$(window_of '^Information$')"
keys Return
wait_gone '^Information$'
[ -s "$report" ] || fail "no report in $report ($notice)"

if [ "$mode" = --screenshots ]; then
  # Action > Repair your registry: every problem found is ticked.
  take_keyboard "$main"
  keys F10 Right Down Down Return
  repair=$(window_of '^Repairing\.\.\.$' 30)
  [ -n "$repair" ] || fail "the repair did not start"
  outcome=$(wait_control 'Repairing...' Close 300) || fail "the repair did not end within 5 minutes"
  echo "demo: the repair ended:"
  grep -v -x Close <<<"$outcome" | sed 's/^/  /'
  take_keyboard "$repair"
  keys Escape
  wait_gone '^Repairing\.\.\.$'
  # Action > Restore previous repairs: the backup of that repair is listed.
  take_keyboard "$main"
  keys F10 Right Down Down Down Return
  restore=$(window_of '^Restore$' 30)
  [ -n "$restore" ] || fail "the Restore dialog did not open"
  sleep 1
  shot "$restore" docs/cobaltine-restore.png
  take_keyboard "$restore"
  keys Escape
  wait_gone '^Restore$'
  take_keyboard "$main"
  keys F10 Down Down Return  # File > Exit
  wait_gone '^Cobaltine$'

  # The uninstall manager over real programs: the test installers' three and
  # their handmade companions, installed into the demo prefix.
  tests/installers/programs.sh install build/windows/tests/installers \
    build/windows/tests/installers/cobalt_test_payload.exe >/dev/null
  scripts/wine-run.sh build/windows/bin/uninstaller.exe >/dev/null 2>&1 &
  manager=$(window_of '^Uninstall Manager$' 60)
  [ -n "$manager" ] || fail "the uninstall manager did not appear"
  sleep 2
  # A letter typed in the list opens the Find window with it; "Editor" and
  # Find Next then open that program's row.
  eval "$(xdotool getwindowgeometry --shell "$manager")"
  xdotool mousemove $((X + WIDTH * 3 / 5)) $((Y + HEIGHT / 2)) click 1
  sleep 0.5
  keys E
  find=$(window_of '^Find$' 10)
  [ -n "$find" ] || fail "typing in the program list did not open the Find window"
  take_keyboard "$find"
  xdotool type --delay 60 "ditor"
  keys Return Escape
  wait_gone '^Find$'
  sleep 2
  shot "$manager" docs/uninstaller-main.png
  # The support link lies on the selected row, which has the list's selection
  # colour: 28 pixels in and one row height down from the row's corner.
  corner=$({ convert docs/uninstaller-main.png txt:- || true; } | grep -m 1 -i '#316AC5' | cut -d: -f1)
  [ -n "$corner" ] || fail "no selected row in the uninstall manager"
  eval "$(xdotool getwindowgeometry --shell "$manager")"
  xdotool mousemove $((X + ${corner%,*} + 60)) $((Y + ${corner#*,} + 36)) click 1
  support=$(window_of '^Support Info$' 10)
  [ -n "$support" ] || fail "the support link did not open the Support Info window"
  sleep 1
  shot "$support" docs/uninstaller-support.png
  take_keyboard "$support"
  keys Escape
  wait_gone '^Support Info$'

  # AutoFix invalid entries, the third task of the pane (22 pixels a task,
  # the first at 157 pixels below the window's top): the entry whose
  # uninstaller is gone. Delete backs it up and removes it.
  eval "$(xdotool getwindowgeometry --shell "$manager")"
  xdotool mousemove $((X + 110)) $((Y + 201)) click 1
  autofix=$(window_of '^Invalid entries found$' 10)
  [ -n "$autofix" ] || fail "AutoFix did not find the invalid entry"
  sleep 1
  shot "$autofix" docs/uninstaller-autofix.png
  take_keyboard "$autofix"
  keys Return
  wait_gone '^Invalid entries found$'
  sleep 2
  # Edit > Restore Removed Entries: the backup the autofix made.
  take_keyboard "$manager"
  keys F10 Right Down Down Down Return
  restore=$(window_of '^Restore$' 10)
  [ -n "$restore" ] || fail "Edit > Restore Removed Entries did not open the Restore dialog"
  sleep 1
  shot "$restore" docs/uninstaller-restore.png
  take_keyboard "$restore"
  keys Escape
  wait_gone '^Restore$'
fi

echo "demo: the problem report: $report"
echo "demo: screenshots of the virtual display:"
echo "  $demo/cobaltine-scan.png (the progress dialog at the end of the scan)"
echo "  $demo/cobaltine-main.png (the problems found)"
if [ "$mode" = --screenshots ]; then
  echo "demo: the README's pictures: docs/cobaltine-main.png, docs/cobaltine-scan.png, docs/cobaltine-restore.png,"
  echo "  docs/uninstaller-main.png, docs/uninstaller-support.png, docs/uninstaller-autofix.png,"
  echo "  docs/uninstaller-restore.png"
fi
