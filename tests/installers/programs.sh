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
# The installers are 32-bit: on 64-bit Windows they install into its Program
# Files folder for 32-bit programs. The handmade entries name their folders
# below Program Files as written.
setup_pf="$drive_c/Program Files"
[ "$(cat "$dir/arch" 2>/dev/null)" = win64 ] && setup_pf="$drive_c/Program Files (x86)"
uninstall='HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall'

installed=("Cobalt Test Editor" "Cobalt Test Viewer" "Cobalt Test Leftover")
# Installed by a test for itself; what they may leave when it fails.
own=("Cobalt Test Quiet" "Cobalt Test Quiet Away")
own_folders=("$drive_c/Cobalt Quiet Away" "$drive_c/Program Files/Cobalt Test Failing")
keys=(CobaltTestEditor CobaltTestViewer CobaltTestLeftover CobaltTestInstallShield CobaltTestMsi
      CobaltTestGone CobaltTestNoName CobaltTestNoUninstall CobaltTestTwinA CobaltTestTwinB)
handmade_folders=("Cobalt IS Test" "Cobalt No Name" "Cobalt Twin A" "Cobalt Twin B")
# The Windows Installer product: Windows Installer names its entry by the
# product code.
msi_code='{C0BA17E5-7E57-4A11-9000-0000000A51C0}'
msi_name="Cobalt MSI Real"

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
  if ! "$run" msiexec /i "$(windows_path "$setups/cobalt-msi-real.msi")" /qn </dev/null; then
    echo "programs: msiexec /i cobalt-msi-real.msi /qn failed" >&2
    failed=1
  fi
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
    for file in "$setup_pf/$name/uninst.exe" "$setup_pf/$name/readme.txt" "$desktop/$name.lnk"; do
      if [ ! -f "$file" ]; then
        echo "programs: $file is missing" >&2
        failed=1
      fi
    done
  done
  # Windows Installer wrote the entry itself; the test relies on its
  # uninstall command naming the product code.
  local msi_entry
  msi_entry="$("$run" reg query "$uninstall\\$msi_code" </dev/null 2>/dev/null | tr -d '\r' || true)"
  if ! grep -Eq "^ +DisplayName +REG_SZ +$msi_name\$" <<<"$msi_entry"; then
    echo "programs: Windows Installer registered no entry $msi_code named $msi_name" >&2
    failed=1
  fi
  if ! grep -Eiq "^ +UninstallString +REG_(EXPAND_)?SZ +MsiExec\.exe /[IX]$msi_code\$" <<<"$msi_entry"; then
    echo "programs: the entry $msi_code has no MsiExec.exe uninstall command:" >&2
    printf '%s\n' "$msi_entry" >&2
    failed=1
  fi
  for file in "$setup_pf/Cobalt Test Editor/editor.exe" "$setup_pf/Cobalt Test Viewer/viewer.exe" \
              "$setup_pf/$msi_name/msireal.exe" "$setup_pf/Cobalt Test Leftover/leftover.exe" \
              "$setup_pf/Cobalt Test Leftover/data/user.dat"; do
    if [ ! -f "$file" ]; then
      echo "programs: $file is missing" >&2
      failed=1
    fi
  done
  return "$failed"
}

remove() {
  # msiexec itself tells whether the product is still installed: 1605 is
  # "unknown product", after a test removed it and did not reinstall it.
  # Wine hands on only the low byte of an exit code: 1605 arrives as 69.
  local rc=0 failed=0
  "$run" msiexec /x "$msi_code" /qn </dev/null || rc=$?
  if [ "$rc" -ne 0 ] && [ "$rc" -ne $((1605 & 255)) ]; then
    echo "programs: msiexec /x $msi_code /qn failed with $rc" >&2
    failed=1
  fi
  # Every CobaltTest entry, also those a test added or restored, and the
  # product's entry should a test have restored it from a backup.
  local reg key
  reg="$(mktemp "${TMPDIR:-/tmp}/cobalt-remove-XXXXXX.reg")"
  printf 'REGEDIT4\r\n' >"$reg"
  while IFS= read -r key; do
    case "$key" in
      CobaltTest* | "$msi_code") printf '\r\n[-%s\\%s]\r\n' "$uninstall" "$key" >>"$reg" ;;
    esac
  done < <(uninstall_subkeys)
  "$run" regedit /S "$(windows_path "$reg")" </dev/null
  rm -f "$reg"

  local pf="$drive_c/Program Files" name
  for name in "${installed[@]}" "${own[@]}" "$msi_name"; do
    rm -rf "${setup_pf:?}/$name"
  done
  rm -rf "${own_folders[@]}"
  for name in "${handmade_folders[@]}" "Cobalt Gone"; do
    rm -rf "${pf:?}/$name"
  done
  rm -f "$drive_c/windows/IsUninst.exe"
  # Shortcuts of both shell contexts, the modify marker, the uninstallers'
  # copies of themselves in TEMP.
  local profile
  for profile in "$drive_c"/users/* "$drive_c/ProgramData"; do
    for name in "${installed[@]}" "${own[@]}"; do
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
  if uninstall_subkeys | grep -qxF "$msi_code"; then
    echo "programs: the entry $msi_code is still registered" >&2
    return 1
  fi
  return "$failed"
}

case "${1:-}" in
  install) shift; install "$@" ;;
  remove) remove ;;
  *) echo "usage: programs.sh install SETUP_DIR PAYLOAD.EXE | remove" >&2; exit 2 ;;
esac
