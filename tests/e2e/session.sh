# shellcheck shell=bash disable=SC2034 # its variables are for the scripts that source it
# The end-to-end scripts' common part, sourced: a fresh Wine prefix on the
# X11 driver under a private Xvfb, the programs driven as a user drives them
# (keys and clicks from the X side, with xdotool), and the texts of their
# windows read from inside the Wine session (winprobe).
#   e2e_start DIR BUILD   DIR/prefix, DIR/home, DIR/shots; BUILD is the
#                         Windows build folder with the programs and helpers
# Everything started here ends when the script exits.
# The prefix is 64-bit, as most users' Windows is (COBALT_WINE_ARCH=win32
# runs a script in a 32-bit one).
set -euo pipefail
export COBALT_WINE_ARCH="${COBALT_WINE_ARCH:-win64}"

e2e_repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
e2e_run="$e2e_repo/scripts/wine-run.sh"
e2e_xvfb=""
# Set by e2e_start for the scripts: the build folder, the prefix's C: drive
# and its user, the folder of the screenshots.
e2e_build="" e2e_drive_c="" e2e_user="" e2e_shots=""

fail() {
  echo "FAILED: $*" >&2
  shot "failure" || true
  # E2E_KEEP=1 leaves the session running for a look, until the script is killed.
  if [ -n "${E2E_KEEP:-}" ]; then
    echo "DISPLAY=$DISPLAY COBALT_WINE_DIR=$COBALT_WINE_DIR (script $$ waits)" >&2
    sleep infinity
  fi
  exit 1
}

step() { echo "== $*"; }

e2e_stop() {
  if [ -n "${COBALT_WINE_DIR:-}" ] && [ -d "$COBALT_WINE_DIR/prefix" ]; then
    WINEPREFIX="$COBALT_WINE_DIR/prefix" wineserver -k >/dev/null 2>&1 || true
    WINEPREFIX="$COBALT_WINE_DIR/prefix" timeout 30 wineserver -w >/dev/null 2>&1 || true
  fi
  if [ -n "$e2e_xvfb" ]; then
    kill "$e2e_xvfb" 2>/dev/null || true
    wait "$e2e_xvfb" 2>/dev/null || true
  fi
}

e2e_start() {
  mkdir -p "$1"
  local dir
  dir="$(cd "$1" && pwd)"
  e2e_build="$(cd "$2" && pwd)"
  export COBALT_WINE_DIR="$dir"
  # Stopped from outside (a test's time-out), the script still cleans up.
  trap e2e_stop EXIT
  trap 'exit 1' TERM INT HUP
  "$e2e_repo/scripts/wineprefix.sh" copy "$dir"
  e2e_shots="$dir/shots"
  rm -rf "$e2e_shots" && mkdir -p "$e2e_shots"

  # A display of our own: Xvfb takes the first free number and says which.
  local number="$dir/display"
  rm -f "$number"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$number" >/dev/null 2>&1 &
  e2e_xvfb=$!
  for _ in $(seq 100); do
    [ -s "$number" ] && break
    sleep 0.1
  done
  [ -s "$number" ] || fail "Xvfb did not start"
  DISPLAY=":$(head -n 1 "$number")"
  export DISPLAY

  # Wine's desktop and services start with the keep-alive, their output away
  # from ours: a program whose output is read must not leave them holding it.
  local ready="$dir/keepalive.ready"
  rm -f "$ready"
  setsid "$e2e_run" "$e2e_build/tests/wine/keepalive.exe" "$(windows_path "$ready")" </dev/null >/dev/null 2>&1 &
  for _ in $(seq 600); do
    [ -f "$ready" ] && break
    sleep 0.1
  done
  [ -f "$ready" ] || fail "the Wine session did not start"
  e2e_drive_c="$dir/prefix/drive_c"
  local user
  for user in "$e2e_drive_c"/users/*; do
    [ "${user##*/}" = Public ] || e2e_user="${user##*/}"
  done
}

# A host path as Wine names it.
windows_path() { local p="$1"; printf 'Z:%s' "${p//\//\\}"; }

# Runs a Windows program in the session; its output is ours.
wine_run() { "$e2e_run" "$@" </dev/null; }

# Runs a program of bin/ with arguments, as a fleet tool does: its exit code
# in $rc, its standard streams in $COBALT_WINE_DIR/out and /err.
rc=0
run_bin() {
  local program="$1"
  shift
  rc=0
  wine_run "$e2e_build/bin/$program" "$@" >"$COBALT_WINE_DIR/out" 2>"$COBALT_WINE_DIR/err" || rc=$?
}
expect_rc() {
  [ "$rc" = "$1" ] || fail "exit code $rc, not $1 ($2); standard error: $(cat "$COBALT_WINE_DIR/err")"
}

# Starts a program of the session in the background, its output in a log.
wine_start() {
  local log="$1"
  shift
  "$e2e_run" "$@" </dev/null >"$log" 2>&1 &
}

probe() { wine_run "$e2e_build/tests/e2e/winprobe.exe" "$@" 2>/dev/null | tr -d '\r'; }

# Waits for the window titled $1 (holding a control titled $3) and prints its
# description: the window, then its controls, one a line (winprobe).
wait_window() {
  local caption="$1" seconds="${2:-30}" text="${3:-}"
  if [ -n "$text" ]; then
    probe wait "$caption" "$seconds" "$text" ||
      fail "no window '$caption' with '$text' within ${seconds} s; it shows:$(echo; probe wait "$caption" 0 | cut -f1,7)"
  else
    probe wait "$caption" "$seconds" || fail "no window '$caption' within ${seconds} s"
  fi
}

wait_gone() { probe gone "$1" "${2:-30}" >/dev/null || fail "the window '$1' did not close"; }

# Fields of a description line: class, left, top, width, height, state, text.
# The first control whose text is $2 (the window itself is line 1).
control_line() { awk -F'\t' -v t="$2" 'NR > 1 && $7 == t { print; exit }' <<<"$1"; }
# The texts of the controls of class $2, in window order.
texts_of_class() { awk -F'\t' -v c="$2" 'NR > 1 && $1 == c { print $7 }' <<<"$1"; }

# "enabled" or "disabled": the control titled $2.
state_of() { control_line "$1" "$2" | cut -f6; }

# A click in the middle of a described line's rectangle.
click_line() {
  local line="$1" x y w h
  [ -n "$line" ] || fail "nothing to click"
  IFS=$'\t' read -r _ x y w h _ <<<"$line"
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
}

# Clicks the control titled $2 in the described window $1.
click_control() {
  local line
  line="$(control_line "$1" "$2")"
  [ -n "$line" ] || fail "no control '$2' to click"
  [ "$(cut -f6 <<<"$line")" = enabled ] || fail "the control '$2' is disabled"
  click_line "$line"
}

# Clicks the first row of the list of the described window.
click_first_row() {
  local list header x y hy hh
  list="$(awk -F'\t' 'NR > 1 && $1 == "SysListView32" { print; exit }' <<<"$1")"
  header="$(awk -F'\t' 'NR > 1 && $1 == "SysHeader32" { print; exit }' <<<"$1")"
  IFS=$'\t' read -r _ x y _ _ _ <<<"$list"
  IFS=$'\t' read -r _ _ hy _ hh _ <<<"$header"
  xdotool mousemove $((x + 40)) $((hy + hh + 8)) click 1
}

# Without a window manager only a click on a window's caption gives it the
# keyboard; $1 is a description.
take_keyboard() {
  local x y w h caption
  IFS=$'\t' read -r _ x y w h _ caption <<<"$(head -n 1 <<<"$1")"
  xdotool mousemove $((x + w / 2)) $((y + 8)) click 1
  probe active "$caption" 10 || fail "a click on its caption did not give '$caption' the keyboard"
}

# Keys one after another, as a keyboard user presses them.
keys() { xdotool key --delay 250 "$@"; }
type_text() { xdotool type --delay 30 "$1"; }

# The screen, kept beside the test's prefix for a look afterwards.
shot() {
  [ -n "${DISPLAY:-}" ] && [ -n "${e2e_shots:-}" ] || return 0
  import -window root "$e2e_shots/$1.png" >/dev/null 2>&1
}

# The Save As chooser a command opened: the full name of $1 typed in, then the
# notice that names the file, answered; the file must be there, not empty.
save_as() {
  local file="$1" save notice
  save="$(wait_window 'Save As')"
  take_keyboard "$save"
  type_text "$(windows_path "$file")"
  keys Return
  notice="$(wait_window Information 30 OK)"
  grep -qF "The file has been saved to: $(windows_path "$file")" <<<"$notice" || fail "the notice: $notice"
  take_keyboard "$notice"
  keys Return
  wait_gone Information
  [ -s "$file" ] || fail "no $file was written"
}

# A text file the programs wrote (ANSI, CR LF), as lines.
ansi_lines() { iconv -f CP1252 -t UTF-8 "$1" | tr -d '\r'; }

# Exports a registry root with Wine's regedit, one line per key ("[key]") and
# per value ("[key] value"), continuation lines joined, sorted: exports
# compared as sets of lines. The 64-bit editor exports both views of a
# 64-bit prefix, the 32-bit one below Wow6432Node.
export_root() {
  local root="$1" out="$2" raw="$2.raw"
  rm -f "$raw"
  wine_run --native regedit /E "$(windows_path "$raw")" "$root" >/dev/null 2>&1 || true
  [ -s "$raw" ] || fail "regedit /E $root wrote nothing"
  iconv -f UTF-16LE -t UTF-8 "$raw" | tr -d '\r' | sed '1s/^\xEF\xBB\xBF//' | awk '
    /^\[/ { key = $0; print key; next }
    /^Windows Registry Editor/ || /^$/ { next }
    {
      line = $0
      while (line ~ /\\$/ && (getline next_line) > 0) {
        sub(/\\$/, "", line); sub(/^ +/, "", next_line); line = line next_line
      }
      print key " " line
    }' | LC_ALL=C sort >"$out"
  rm -f "$raw"
}
