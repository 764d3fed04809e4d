#!/usr/bin/env bash
# uninstaller.exe started with arguments, as a fleet tool starts it, over the
# test programs of tests/installers (real NSIS and Windows Installer packages,
# and the handmade entries): its standard streams are files here. It checks
# the json list against the list the window exports (uninstaller-list.txt,
# which e2e_uninstaller compares File > Export Application List with), the
# backup and restore of the Uninstall keys against registry exports, a silent
# uninstall of a real NSIS program with its entry and shortcuts, a Windows
# Installer product's, AutoFix, and the exit codes.
#   uninstaller-cli.sh WORKDIR BUILD
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source-path=SCRIPTDIR source=session.sh
source "$here/session.sh"
e2e_start "${1:?usage: uninstaller-cli.sh WORKDIR BUILD}" "${2:?usage: uninstaller-cli.sh WORKDIR BUILD}"
work="$COBALT_WINE_DIR"
build="$e2e_build"

uninstall_key='HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall'
uninstall_key32='HKEY_LOCAL_MACHINE\SOFTWARE\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall'
profile="$e2e_drive_c/users/$e2e_user"
program_files="$e2e_drive_c/Program Files"
[ "$COBALT_WINE_ARCH" = win64 ] && program_files="$e2e_drive_c/Program Files (x86)"
start_menu="$profile/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
msi_code='{C0BA17E5-7E57-4A11-9000-0000000A51C0}'

uninstaller() { run_bin uninstaller.exe "$@"; }
# As the programs see it: the 32-bit registry tool reads the 32-bit view.
key_exists() { wine_run reg query "$uninstall_key\\$1" >/dev/null 2>&1; }
# Every Uninstall key the list is read from, as the 64-bit registry editor
# exports it.
export_uninstall() {
  local key i=0
  for key in "$uninstall_key" "$uninstall_key32"; do
    i=$((i + 1))
    rm -f "$1.$i"
    wine_run --native regedit /E "$(windows_path "$1.$i")" "$key" >/dev/null 2>&1 || true
    [ -s "$1.$i" ] || fail "regedit /E $key wrote nothing"
  done
}

step "the test programs"
# Windows Vista and later keep the old profile path of the Start menu as a
# junction to the new one; the shortcut cleanup walks the old path.
ln -s "AppData/Roaming/Microsoft/Windows/Start Menu" "$profile/Start Menu"
"$e2e_repo/tests/installers/programs.sh" install "$build/tests/installers" \
  "$build/tests/installers/cobalt_test_payload.exe" >/dev/null

step "bad arguments: the usage text and exit code 5"
uninstaller /list /autofix
expect_rc 5 "two commands"
[ ! -s "$work/out" ] || fail "standard output after bad arguments: $(cat "$work/out")"
tr -d '\r' <"$work/err" >"$work/usage"
head -n 1 "$work/usage" | grep -q '^Give only one of' || fail "the error: $(head -n 1 "$work/usage")"
grep -qF '  uninstaller.exe /uninstall:KEY [/quiet] [/deletefolder]' "$work/usage" || fail "the usage text"
grep -qF '7 the uninstaller failed, 8 no such program.' "$work/usage" || fail "the usage text lacks the exit codes"

step "the json list, the window's list"
# Into a file named by the machine, as a scheduled task writes it to a share.
rm -rf "$work/lists" && mkdir -p "$work/lists"
uninstaller /list /format:json "/out:$(windows_path "$work/lists")\%COMPUTERNAME%.json"
expect_rc 0 "listed"
mapfile -t lists < <(ls "$work/lists")
[ "${#lists[@]}" = 1 ] || fail "the list files: ${lists[*]}"
cp "$work/lists/${lists[0]}" "$work/list.json"
[ "${lists[0]}" = "$(jq -r .computer "$work/list.json").json" ] || fail "the list file ${lists[0]} is not named by the machine"
jq -r '.programs[].name' "$work/list.json" | diff -u <(grep -v '^#' "$here/uninstaller-list.txt") - ||
  fail "the json list differs from the window's list"
[ "$(jq '.total' "$work/list.json")" = 10 ] || fail "the total: $(jq '.total' "$work/list.json")"
editor="$(jq -c '.programs[] | select(.keyName == "CobaltTestEditor")' "$work/list.json")"
jq -e '.view == "32-bit" and .key == "HKEY_LOCAL_MACHINE\\SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\CobaltTestEditor"
  and .version == "2.4.1" and .publisher == "Cobalt Test Software" and .installDate == "2024-01-15"
  and .size == "2.0MB" and (.installFolder | endswith("\\Cobalt Test Editor\\")) and .uninstallerExists
  and (.uninstallCommand | endswith("\\Cobalt Test Editor\\uninst.exe\""))' <<<"$editor" >/dev/null ||
  fail "the editor's row: $editor"
jq -e '.programs[] | select(.keyName == "CobaltTestGone") | .uninstallerExists == false' "$work/list.json" >/dev/null ||
  fail "the program whose uninstaller is gone"
jq -e '.programs[] | select(.keyName == "CobaltTestViewer") | .modifyCommand | endswith("viewer.exe\" /modify")' \
  "$work/list.json" >/dev/null || fail "the viewer's modify command"
# The text form is the window's export, on standard output.
uninstaller /list
expect_rc 0 "listed as text"
tr -d '\r' <"$work/out" >"$work/list.txt"
[ "$(sed -n 3p "$work/list.txt")" = "Programs installed on your computer (Total 10 Programs):" ] || fail "the text list"
sed -n '5,14p' "$work/list.txt" | diff -u <(jq -r '.programs[].name' "$work/list.json") - || fail "the text list's names"

step "/backup: then /restore: of the Uninstall keys"
export_uninstall "$work/keys-before"
uninstaller "/backup:$(windows_path "$work/keys")"
expect_rc 0 "backed up"
grep -qF "Uninstall information saved to: $(windows_path "$work/keys").reg" "$work/out" || fail "$(cat "$work/out")"
wine_run reg delete "$uninstall_key\\CobaltTestEditor" /f >/dev/null 2>&1 || fail "the editor's entry could not be deleted"
wine_run reg delete "$uninstall_key\\CobaltTestTwinA" /f >/dev/null 2>&1 || fail "an entry could not be deleted"
key_exists CobaltTestEditor && fail "the editor's entry is still there"
uninstaller "/restore:$(windows_path "$work/keys.reg")"
expect_rc 0 "restored"
export_uninstall "$work/keys-after"
for i in 1 2; do cmp "$work/keys-before.$i" "$work/keys-after.$i" || fail "Uninstall key $i differs after the restore"; done
uninstaller "/backup:$(windows_path "$work/no such folder/keys.reg")"
expect_rc 4 "a backup that cannot be written"
uninstaller "/restore:$(windows_path "$work/missing.reg")"
expect_rc 6 "a missing file"
grep -qF "File \"$(windows_path "$work/missing.reg")\" not found." "$work/err" || fail "the error: $(cat "$work/err")"

step "/uninstall: of what cannot be removed"
uninstaller /uninstall:CobaltTestNothing
expect_rc 8 "no such program"
uninstaller /uninstall:CobaltTestGone
expect_rc 7 "an uninstaller that is gone"
key_exists CobaltTestGone || fail "the entry whose uninstaller could not start went"

step "/uninstall: /quiet of a real NSIS program, its entry and shortcuts"
for link in "$profile/Desktop/Cobalt Test Leftover.lnk" "$start_menu/Cobalt Test Leftover/Cobalt Test Leftover.lnk"; do
  [ -f "$link" ] || fail "no shortcut $link"
done
uninstaller /uninstall:CobaltTestLeftover /quiet
expect_rc 0 "removed"
[ ! -s "$work/out" ] || fail "quiet, yet standard output: $(cat "$work/out")"
key_exists CobaltTestLeftover && fail "the leftover program's entry is still there"
[ ! -e "$program_files/Cobalt Test Leftover/leftover.exe" ] || fail "its own uninstaller did not run"
[ -f "$program_files/Cobalt Test Leftover/data/user.dat" ] || fail "the folder went without /deletefolder"
for link in "$profile/Desktop/Cobalt Test Leftover.lnk" "$start_menu/Cobalt Test Leftover/Cobalt Test Leftover.lnk"; do
  [ ! -e "$link" ] || fail "the shortcut into the removed folder stays: $link"
done
for link in "$profile/Desktop/Cobalt Test Editor.lnk" "$start_menu/Cobalt Test Viewer/Cobalt Test Viewer.lnk"; do
  [ -f "$link" ] || fail "another program's shortcut went: $link"
done
# Installed again, and removed with its folder.
wine_run "$build/tests/installers/cobalt-leftover-setup.exe" /S || fail "the leftover program's setup failed"
key_exists CobaltTestLeftover || fail "the leftover program is not installed again"
uninstaller /uninstall:CobaltTestLeftover /quiet /deletefolder
expect_rc 0 "removed with its folder"
key_exists CobaltTestLeftover && fail "the leftover program's entry is still there"
[ ! -e "$program_files/Cobalt Test Leftover" ] || fail "the folder stays with /deletefolder"
for link in "$profile/Desktop/Cobalt Test Leftover.lnk" "$start_menu/Cobalt Test Leftover/Cobalt Test Leftover.lnk"; do
  [ ! -e "$link" ] || fail "the shortcut into the removed folder stays: $link"
done
[ -d "$program_files" ] && [ -f "$program_files/Cobalt Test Editor/editor.exe" ] || fail "more than the folder went"

step "/uninstall: /quiet of a Windows Installer product"
[ -f "$program_files/Cobalt MSI Real/msireal.exe" ] || fail "the Windows Installer product is not installed"
uninstaller "/uninstall:$msi_code" /quiet
expect_rc 0 "removed by msiexec"
key_exists "$msi_code" && fail "the product's entry is still there"
[ ! -e "$program_files/Cobalt MSI Real/msireal.exe" ] || fail "msiexec did not remove the product"

step "/autofix"
uninstaller /autofix
expect_rc 2 "the invalid entry deleted"
grep -qF 'Invalid entry: Cobalt Gone Test' "$work/out" || fail "$(cat "$work/out")"
key_exists CobaltTestGone && fail "AutoFix left the entry"
backups="$profile/AppData/Roaming/Quorvell/Tidewell/Backups"
[ "$(ansi_lines "$backups/index.ini" | grep -v '^\[' | grep -v '^$')" = "DisplyName=Cobalt Gone Test" ] ||
  fail "the backup index: $(ansi_lines "$backups/index.ini")"
uninstaller /autofix
expect_rc 0 "nothing left to fix"

echo "uninstaller-cli: all checks passed"
