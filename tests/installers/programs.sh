#!/usr/bin/env bash
# Third-party programs for the uninstall manager's tests, in the prefix of
# the Wine session COBALT_WINE_DIR:
#   programs.sh install SETUP_DIR PAYLOAD.EXE   runs the NSIS installers of
#       SETUP_DIR silently, adds the handmade entries with their folders,
#       and fails when any entry, file or shortcut is missing
#   programs.sh remove                          deletes every CobaltTest
#       entry and every folder, file and shortcut the programs may have left
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
run="$here/../../scripts/wine-run.sh"
dir="${COBALT_WINE_DIR:?COBALT_WINE_DIR is not set}"
drive_c="$dir/prefix/drive_c"
uninstall='HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall'

installed=("Cobalt Test Editor" "Cobalt Test Viewer" "Cobalt Test Leftover")
keys=(CobaltTestEditor CobaltTestViewer CobaltTestLeftover CobaltTestInstallShield CobaltTestMsi
      CobaltTestGone CobaltTestNoName CobaltTestNoUninstall CobaltTestTwinA CobaltTestTwinB)
handmade_folders=("Cobalt IS Test" "Cobalt No Name" "Cobalt Twin A" "Cobalt Twin B")

windows_path() { local p="$1"; printf 'Z:%s' "${p//\//\\}"; }

# The subkey names below the Uninstall key, one a line.
uninstall_subkeys() {
  "$run" reg query "$uninstall" </dev/null 2>/dev/null | tr -d '\r' |
    sed -n "s/^HKEY_LOCAL_MACHINE.*\\\\Uninstall\\\\//p" || true
}

install() {
  local setups="${1:?setup folder}" payload="${2:?payload program}"
  local name failed=0
  for name in editor viewer leftover; do
    if ! "$run" "$setups/cobalt-$name-setup.exe" /S </dev/null; then
      echo "programs: cobalt-$name-setup.exe /S failed" >&2
      failed=1
    fi
  done

  local pf="$drive_c/Program Files"
  mkdir -p "$pf/Cobalt IS Test" "$pf/Cobalt No Name" "$pf/Cobalt Twin A" "$pf/Cobalt Twin B"
  printf 'InstallShield uninstall log of Cobalt IS Test\r\n' >"$pf/Cobalt IS Test/Uninst.isu"
  cp "$payload" "$drive_c/windows/IsUninst.exe"
  cp "$payload" "$pf/Cobalt No Name/noname.exe"
  cp "$payload" "$pf/Cobalt Twin A/twin.exe"
  cp "$payload" "$pf/Cobalt Twin B/twin.exe"
  # regedit reports nothing and always exits 0; the checks below tell.
  "$run" regedit /S "$(windows_path "$here/handmade.reg")" </dev/null

  local present key
  present="$(uninstall_subkeys)"
  for key in "${keys[@]}"; do
    if ! grep -qx "$key" <<<"$present"; then
      echo "programs: the Uninstall entry $key is missing" >&2
      failed=1
    fi
  done
  local desktop
  desktop="$(ls -d "$drive_c"/users/*/Desktop | grep -v '/Public/' | head -n 1)"
  for name in "${installed[@]}"; do
    for file in "$pf/$name/uninst.exe" "$pf/$name/readme.txt" "$desktop/$name.lnk"; do
      if [ ! -f "$file" ]; then
        echo "programs: $file is missing" >&2
        failed=1
      fi
    done
  done
  for file in "$pf/Cobalt Test Editor/editor.exe" "$pf/Cobalt Test Viewer/viewer.exe" \
              "$pf/Cobalt Test Leftover/leftover.exe" "$pf/Cobalt Test Leftover/data/user.dat"; do
    if [ ! -f "$file" ]; then
      echo "programs: $file is missing" >&2
      failed=1
    fi
  done
  return "$failed"
}

remove() {
  # Every CobaltTest entry, also those a test added or restored.
  local reg key
  reg="$(mktemp "${TMPDIR:-/tmp}/cobalt-remove-XXXXXX.reg")"
  printf 'REGEDIT4\r\n' >"$reg"
  while IFS= read -r key; do
    case "$key" in
      CobaltTest*) printf '\r\n[-%s\\%s]\r\n' "$uninstall" "$key" >>"$reg" ;;
    esac
  done < <(uninstall_subkeys)
  "$run" regedit /S "$(windows_path "$reg")" </dev/null
  rm -f "$reg"

  local pf="$drive_c/Program Files" name
  for name in "${installed[@]}" "${handmade_folders[@]}" "Cobalt Gone"; do
    rm -rf "${pf:?}/$name"
  done
  rm -f "$drive_c/windows/IsUninst.exe"
  # Shortcuts of both shell contexts, the modify marker, the uninstallers'
  # copies of themselves in TEMP.
  local profile
  for profile in "$drive_c"/users/* "$drive_c/ProgramData"; do
    for name in "${installed[@]}"; do
      rm -f "$profile/Desktop/$name.lnk"
      rm -rf "$profile/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/$name" \
             "$profile/Microsoft/Windows/Start Menu/Programs/$name"
    done
    rm -f "$profile/Temp/CobaltTestModify.txt"
    rm -rf "$profile"/Temp/~nsu*.tmp
  done

  if uninstall_subkeys | grep -q '^CobaltTest'; then
    echo "programs: CobaltTest entries are still registered:" >&2
    uninstall_subkeys | grep '^CobaltTest' >&2
    return 1
  fi
}

case "${1:-}" in
  install) shift; install "$@" ;;
  remove) remove ;;
  *) echo "usage: programs.sh install SETUP_DIR PAYLOAD.EXE | remove" >&2; exit 2 ;;
esac
