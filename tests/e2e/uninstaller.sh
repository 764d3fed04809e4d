#!/usr/bin/env bash
# The uninstall manager started as a user starts it, over the test programs
# of tests/installers (real NSIS and Windows Installer packages, and the
# handmade entries), and driven through its windows: menus by keyboard,
# tasks, buttons, links, the rows' boxes and the sort box by mouse. It checks
# the exported list, the support window, a real uninstall with its leftovers,
# an AutoFix undone by a restore, five programs uninstalled in one run, and
# the system components hidden, also after a restart.
#   uninstaller.sh WORKDIR BUILD
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source-path=SCRIPTDIR source=session.sh
source "$here/session.sh"
e2e_start "${1:?usage: uninstaller.sh WORKDIR BUILD}" "${2:?usage: uninstaller.sh WORKDIR BUILD}"
work="$COBALT_WINE_DIR"
build="$e2e_build"

uninstall_key='HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall'
profile="$e2e_drive_c/users/$e2e_user"
# The test programs' installers are 32-bit: on 64-bit Windows they install
# into the Program Files folder of 32-bit programs.
program_files="$e2e_drive_c/Program Files" setup_win='C:\Program Files'
if [ "$COBALT_WINE_ARCH" = win64 ]; then
  program_files="$e2e_drive_c/Program Files (x86)" setup_win='C:\Program Files (x86)'
fi
start_menu="$profile/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"

step "the test programs"
# Windows Vista and later keep the old profile path of the Start menu as a
# junction to the new one; the shortcut cleanup walks the old path.
ln -s "AppData/Roaming/Microsoft/Windows/Start Menu" "$profile/Start Menu"
"$e2e_repo/tests/installers/programs.sh" install "$build/tests/installers" \
  "$build/tests/installers/cobalt_test_payload.exe" >/dev/null

wine_start "$work/uninstaller.log" "$build/bin/uninstaller.exe"
# The listing is complete when the status bar counts the programs.
main="$(wait_window 'Uninstall Manager' 60 'Total 10 programs')"

# File > Export Application List into $1; prints the names it lists, after
# checking the lines around them.
export_names() {
  local file="$1" main count
  rm -f "$file"
  main="$(wait_window 'Uninstall Manager')"
  take_keyboard "$main"
  # Alt+F, not F10: Wine's sort box, which may have the keyboard, swallows F10.
  keys alt+f Down Down Return
  save_as "$file"
  ansi_lines "$file" >"$file.lines"
  count="$(($(wc -l <"$file.lines") - 6))"
  local rule
  rule="$(printf -- '-%.0s' $(seq 70))"
  {
    head -n 1 "$file.lines" | grep -Eqx 'Report created on .+ by Quorvell Utilities\.' &&
      [ "$(sed -n 2p "$file.lines")" = "" ] &&
      [ "$(sed -n 3p "$file.lines")" = "Programs installed on your computer (Total $count Programs):" ] &&
      [ "$(sed -n 4p "$file.lines")" = "$rule" ] &&
      [ "$(tail -n 2 "$file.lines" | head -n 1)" = "$rule" ] &&
      [ "$(tail -n 1 "$file.lines")" = "Programs installed on your computer (Total $count Programs):" ]
  } || fail "the exported list's frame: $(cat "$file.lines")"
  sed -n "5,$((count + 4))p" "$file.lines"
}

# Opens the Find window, finds $1 and closes it again: that program's row is
# selected and open, and the command line below the list shows $2.
find_program() {
  local main find
  main="$(wait_window 'Uninstall Manager')"
  click_control "$main" 'Search for programs'
  find="$(wait_window Find)"
  take_keyboard "$find"
  type_text "$1"
  keys Return
  wait_window 'Uninstall Manager' 10 "$2" >/dev/null
  keys Escape
  wait_gone Find
}

rows_of() { probe selection "$1" | sed -n 's/^\(list\|row\)\t//p'; }
key_exists() { wine_run reg query "$uninstall_key\\$1" >/dev/null 2>&1; }

step "7. the list, by name and by install date"
# Every entry of tests/installers with an uninstall command, by name
# ("Cobalt Unlisted Test" has none); uninstaller-list.txt is what the command
# line's list is compared with too.
shot 7-by-name
export_names "$work/by-name.txt" >"$work/by-name.names"
grep -v '^#' "$here/uninstaller-list.txt" | diff -u - "$work/by-name.names" || fail "the list by name"
main="$(wait_window 'Uninstall Manager')"
click_control "$main" Name
keys Down Return
main="$(wait_window 'Uninstall Manager' 10 'Install Date')"
shot 7-by-date
export_names "$work/by-date.txt" >"$work/by-date.names"
# Newest first: the programs dated by the creation of their folders today,
# then the package Windows Installer dated today, then the editor's own
# 2024-01-15, then the two without a date.
mapfile -t dates <"$work/by-date.names"
[ "${#dates[@]}" = 10 ] || fail "the list by date has ${#dates[@]} rows"
printf '%s\n' "${dates[@]:0:6}" | sort | diff -u <(printf '%s\n' "" "Cobalt IS Test" "Cobalt Test Leftover" \
  "Cobalt Test Viewer" "Cobalt Twin Test" "Cobalt Twin Test" | sort) - || fail "the list by date, first six"
if [ "${dates[6]}" != "Cobalt MSI Real" ] || [ "${dates[7]}" != "Cobalt Test Editor" ]; then
  fail "the list by date, rows 7 and 8: ${dates[6]}, ${dates[7]}"
fi
printf '%s\n' "${dates[@]:8:2}" | sort | diff -u <(printf '%s\n' "Cobalt Gone Test" "Cobalt MSI Test") - ||
  fail "the list by date ends with others than the undated"

step "8. support information of the selected program"
find_program Editor "\"$setup_win\\Cobalt Test Editor\\uninst.exe\""
main="$(wait_window 'Uninstall Manager')"
click_control "$main" 'Click here for support information.'
support="$(wait_window 'Support Info')"
shot 8-support
# The values editor.nsi writes, with the folder after a blank row.
texts_of_class "$support" Static | grep -v '^$' | diff -u - <(printf '%s\n' "Cobalt Test Editor" \
  "Use the following information to get technical support for" "Cobalt Test Editor" \
  "Publisher:" "Cobalt Test Software" "Version:" "2.4.1" "Support Information:" \
  "http://www.example.com/editor/help" "InstallLocation:" "$setup_win\\Cobalt Test Editor") ||
  fail "the support window's texts"
take_keyboard "$support"
keys Escape
wait_gone 'Support Info'

step "9. Remove: the program's own uninstaller, its leftovers"
[ -f "$program_files/Cobalt Test Leftover/data/user.dat" ] || fail "the leftover program has no data file"
for link in "$profile/Desktop/Cobalt Test Leftover.lnk" "$start_menu/Cobalt Test Leftover/Cobalt Test Leftover.lnk" \
  "$profile/Desktop/Cobalt Test Editor.lnk" "$start_menu/Cobalt Test Viewer/Cobalt Test Viewer.lnk"; do
  [ -f "$link" ] || fail "no shortcut $link"
done
find_program Leftover "\"$setup_win\\Cobalt Test Leftover\\uninst.exe\""
main="$(wait_window 'Uninstall Manager')"
# The program allows no separate change: one button for both.
click_control "$main" 'Change/Remove'
# NSIS's own uninstaller asks and reports.
confirm="$(wait_window 'Cobalt Test Leftover Uninstall: Confirmation' 60)"
click_control "$confirm" '&Uninstall'
done_page="$(wait_window 'Cobalt Test Leftover Uninstall: Completed' 60 '&Close')"
click_control "$done_page" '&Close'
# It kept the data file: the folder is offered for deletion.
offer="$(wait_window 'Remove Entry' 60 'Delete All')"
shot 9-offer
texts_of_class "$offer" Static | grep -qF "There are still files left in the installation directory \"$setup_win\\Cobalt Test Leftover\\\"." ||
  fail "the folder offer: $(texts_of_class "$offer" Static)"
click_control "$offer" 'Delete All'
wait_gone 'Remove Entry'
[ ! -e "$program_files/Cobalt Test Leftover" ] || fail "the leftover folder is still there"
key_exists CobaltTestLeftover && fail "the leftover program's entry is still there"
# The shortcuts into the folder go after the dialog, on a worker of their own.
for _ in $(seq 100); do
  [ -e "$profile/Desktop/Cobalt Test Leftover.lnk" ] || [ -e "$start_menu/Cobalt Test Leftover/Cobalt Test Leftover.lnk" ] || break
  sleep 0.2
done
for link in "$profile/Desktop/Cobalt Test Leftover.lnk" "$start_menu/Cobalt Test Leftover/Cobalt Test Leftover.lnk"; do
  [ ! -e "$link" ] || fail "the shortcut into the removed folder stays: $link"
done
for link in "$profile/Desktop/Cobalt Test Editor.lnk" "$profile/Desktop/Cobalt Test Viewer.lnk" \
  "$start_menu/Cobalt Test Editor/Cobalt Test Editor.lnk" "$start_menu/Cobalt Test Viewer/Cobalt Test Viewer.lnk"; do
  [ -f "$link" ] || fail "another program's shortcut went: $link"
done
[ -f "$program_files/Cobalt Test Editor/editor.exe" ] || fail "another program's folder went"
shot 9-removed
export_names "$work/removed.txt" >"$work/removed.names"
printf '%s\n' "${dates[@]}" | grep -vx 'Cobalt Test Leftover' | diff -u - "$work/removed.names" ||
  fail "the list after Remove"

step "10. AutoFix, and the entry restored"
wine_run reg export "$uninstall_key\\CobaltTestGone" "$(windows_path "$work/gone-before.reg")" /y >/dev/null 2>&1 ||
  fail "no entry CobaltTestGone"
main="$(wait_window 'Uninstall Manager')"
click_control "$main" 'AutoFix invalid entries'
autofix="$(wait_window 'Invalid entries found' 30)"
shot 10-autofix
[ "$(rows_of 'Invalid entries found')" = "Cobalt Gone Test" ] || fail "AutoFix lists: $(rows_of 'Invalid entries found')"
[ "$(state_of "$autofix" 'Backup these entries before deleting.')" = "enabled checked" ] || fail "the backup box is not ticked"
click_control "$autofix" Delete
wait_gone 'Invalid entries found'
key_exists CobaltTestGone && fail "AutoFix left the entry"
export_names "$work/autofixed.txt" >"$work/autofixed.names"
grep -qx 'Cobalt Gone Test' "$work/autofixed.names" && fail "the list after AutoFix still shows Cobalt Gone Test"
[ "$(wc -l <"$work/autofixed.names")" = 8 ] || fail "the list after AutoFix: $(cat "$work/autofixed.names")"
# Backed up first: one file, noted under its program's name.
backups="$profile/AppData/Roaming/Quorvell/Tidewell/Backups"
stamp="$(ansi_lines "$backups/index.ini" | sed -n 's/^\[\(.*\)\]$/\1/p')"
[ "$(ansi_lines "$backups/index.ini" | grep -v '^\[' | grep -v '^$')" = "DisplyName=Cobalt Gone Test" ] ||
  fail "the backup index: $(ansi_lines "$backups/index.ini")"
[ -s "$backups/$stamp" ] || fail "no backup file $stamp"

main="$(wait_window 'Uninstall Manager')"
take_keyboard "$main"
keys alt+e Down Down Down Return
restore="$(wait_window Restore 30)"
[ "$(rows_of Restore)" = "Cobalt Gone Test" ] || fail "the Restore dialog lists: $(rows_of Restore)"
click_first_row "$restore"
[ "$(probe selection Restore | sed -n 's/^list\t//p')" = "Cobalt Gone Test" ] || fail "no backup selected"
shot 10-restore
click_control "$restore" Restore
confirm="$(wait_window Confirm 30)"
grep -qF "Are you sure you want to restore the program entry Cobalt Gone Test to the system registry?" <<<"$confirm" ||
  fail "the question: $confirm"
click_control "$confirm" '&Yes'
wait_gone Restore
wine_run reg export "$uninstall_key\\CobaltTestGone" "$(windows_path "$work/gone-after.reg")" /y >/dev/null 2>&1 ||
  fail "the entry was not restored"
cmp "$work/gone-before.reg" "$work/gone-after.reg" || fail "the restored entry differs"
# The list is read again after the restore; programs with the same date
# may change places.
export_names "$work/restored.txt" >"$work/restored.names"
diff -u <(sort "$work/removed.names") <(sort "$work/restored.names") || fail "the list after the restore"

step "11. Uninstall selected: five programs in one run, quietly"
# Two programs with quiet uninstallers (one installed outside Program Files),
# one whose uninstaller ends with exit code 3, the Windows Installer product
# and the entry whose uninstaller is gone; and a system component for step 12.
wine_run "$build/tests/installers/cobalt-quiet-setup.exe" /S || fail "cobalt-quiet-setup.exe /S"
# NSIS takes /D= only unquoted, as the last option; an argument with spaces
# would reach it quoted, so a batch file gives the command line as written.
printf '"%s" /S /D=C:\\Cobalt Quiet Away\r\n' "$(windows_path "$build/tests/installers/cobalt-quietaway-setup.exe")" \
  >"$work/quietaway.bat"
wine_run cmd /c "$(windows_path "$work/quietaway.bat")" || fail "cobalt-quietaway-setup.exe /S /D="
[ -f "$e2e_drive_c/Cobalt Quiet Away/data/user.dat" ] || fail "Cobalt Test Quiet Away is not in C:\Cobalt Quiet Away"
failing_dir="$program_files/Cobalt Test Failing"
mkdir -p "$failing_dir"
cp "$build/tests/installers/cobalt_test_payload.exe" "$failing_dir/failing.exe"
failing_command="\"$setup_win\\Cobalt Test Failing\\failing.exe\" /fail 3"
# Text as a registry file quotes it.
reg_text() {
  local t="${1//\\/\\\\}"
  printf '"%s"' "${t//\"/\\\"}"
}
{
  printf 'REGEDIT4\r\n\r\n[%s\\CobaltTestFailing]\r\n"DisplayName"="Cobalt Test Failing"\r\n' "$uninstall_key"
  printf '"UninstallString"=%s\r\n' "$(reg_text "$failing_command")"
  printf '"QuietUninstallString"=%s\r\n' "$(reg_text "$failing_command")"
  printf '\r\n[%s\\CobaltTestSysComponent]\r\n"DisplayName"="Cobalt System Component"\r\n' "$uninstall_key"
  printf '"UninstallString"=%s\r\n"SystemComponent"=dword:00000001\r\n' "$(reg_text 'C:\windows\IsUninst.exe')"
} >"$work/bulk.reg"
wine_run regedit /S "$(windows_path "$work/bulk.reg")" >/dev/null 2>&1
for key in CobaltTestQuiet CobaltTestQuietAway CobaltTestFailing CobaltTestSysComponent; do
  key_exists "$key" || fail "no entry $key"
done
main="$(wait_window 'Uninstall Manager')"
take_keyboard "$main"
keys F5
main="$(wait_window 'Uninstall Manager' 60 'Total 13 programs')"
# By name again: Find then meets "Cobalt Test Quiet" before "... Quiet Away",
# which share their install date.
click_control "$main" 'Install Date'
keys Up Return
wait_window 'Uninstall Manager' 10 'Name' >/dev/null

# Ticks the box of the program Find selects: the selected row is the first
# thing on the screen in the list's selection colour, its box at its left
# beside the name.
tick_found() {
  local corner
  find_program "$1" "$2"
  shot "11-found-${1// /-}"
  corner="$({ convert "$e2e_shots/11-found-${1// /-}.png" txt:- || true; } | grep -m 1 -i '#316AC5' | cut -d: -f1)"
  [ -n "$corner" ] || fail "no selected row after finding $1"
  xdotool mousemove $((${corner%,*} + 8)) $((${corner#*,} + 10)) click 1
}
tick_found "Gone Test" '"C:\Program Files\Cobalt Gone\uninst.exe" /S'
tick_found "MSI Real" 'MsiExec.exe /I{C0BA17E5-7E57-4A11-9000-0000000A51C0}'
tick_found "Failing" "$failing_command"
tick_found "Test Quiet" "\"$setup_win\\Cobalt Test Quiet\\uninst.exe\""
tick_found "Quiet Away" '"C:\Cobalt Quiet Away\uninst.exe"'
shot 11-ticked
for link in "$profile/Desktop/Cobalt Test Quiet.lnk" "$start_menu/Cobalt Test Quiet/Cobalt Test Quiet.lnk" \
  "$profile/Desktop/Cobalt Test Quiet Away.lnk"; do
  [ -f "$link" ] || fail "no shortcut $link"
done
trash="$work/home/.local/share/Trash/files"

main="$(wait_window 'Uninstall Manager')"
take_keyboard "$main"
keys alt+e Down Return
ask="$(wait_window 'Uninstall selected' 30 'Quietly, where the program allows it')"
[ "$(probe rows 'Uninstall selected' | cut -f4)" = "$(printf '%s\n' "Cobalt Gone Test" "Cobalt MSI Real" \
  "Cobalt Test Failing" "Cobalt Test Quiet" "Cobalt Test Quiet Away")" ] ||
  fail "Uninstall selected lists: $(probe rows 'Uninstall selected')"
texts_of_class "$ask" Static |
  grep -qxF "4 of these 5 programs can be removed quietly; the other uninstallers will ask their questions." ||
  fail "what it says of quiet uninstalls: $(texts_of_class "$ask" Static)"
[ "$(state_of "$ask" 'Quietly, where the program allows it')" = enabled ] || fail "the box is ticked or greyed"
click_control "$ask" 'Quietly, where the program allows it'
ask="$(wait_window 'Uninstall selected' 10 'Quietly, where the program allows it')"
[ "$(state_of "$ask" 'Quietly, where the program allows it')" = "enabled checked" ] || fail "the box did not tick"
shot 11-ask
click_control "$ask" Uninstall
progress="$(wait_window 'Uninstall selected' 30 'Stop after this one')"
shot 11-progress
texts_of_class "$progress" Static | grep -Eq '^Uninstalling [1-5] of 5: Cobalt ' ||
  fail "the progress window says: $(texts_of_class "$progress" Static)"
summary="$(wait_window 'Uninstall Summary' 180)"
shot 11-summary
probe rows 'Uninstall Summary' | cut -f2- >"$work/summary.rows"
printf '%s\n' "1	-	Cobalt Gone Test	Not removed: its uninstaller is missing" \
  "1	-	Cobalt MSI Real	Removed quietly" \
  "1	-	Cobalt Test Failing	Not removed: its uninstaller ended with exit code 3" \
  "1	-	Cobalt Test Quiet	Removed quietly" \
  "1	-	Cobalt Test Quiet Away	Removed quietly" \
  "2	checked	$setup_win\\Cobalt Test Quiet\\	Cobalt Test Quiet" \
  "2	-	C:\\Cobalt Quiet Away\\	Cobalt Test Quiet Away" | diff -u - "$work/summary.rows" || fail "the summary"
click_control "$summary" OK
wait_gone 'Uninstall Summary'
for key in CobaltTestQuiet CobaltTestQuietAway "{C0BA17E5-7E57-4A11-9000-0000000A51C0}"; do
  if key_exists "$key"; then fail "the entry $key is still there"; fi
done
key_exists CobaltTestFailing || fail "the failing program's entry went"
key_exists CobaltTestGone || fail "the entry without its uninstaller went"
[ ! -e "$program_files/Cobalt MSI Real/msireal.exe" ] || fail "Windows Installer left its program"
[ ! -e "$program_files/Cobalt Test Quiet" ] || fail "the ticked folder is still there"
[ -f "$trash/Cobalt Test Quiet/data/user.dat" ] || fail "the ticked folder is not in the recycle bin: $(ls "$trash")"
[ -f "$e2e_drive_c/Cobalt Quiet Away/data/user.dat" ] || fail "the unticked folder went"
quiet_links=("$profile/Desktop/Cobalt Test Quiet.lnk" "$start_menu/Cobalt Test Quiet/Cobalt Test Quiet.lnk"
  "$profile/Desktop/Cobalt Test Quiet Away.lnk")
for _ in $(seq 100); do
  left=0
  for link in "${quiet_links[@]}"; do [ ! -e "$link" ] || left=1; done
  [ "$left" = 0 ] && break
  sleep 0.2
done
for link in "${quiet_links[@]}"; do
  [ ! -e "$link" ] || fail "the shortcut into a removed program's folder stays: $link"
done
shot 11-done

step "12. View > Show system components and updates, kept for the next start"
export_names "$work/with-system.txt" >"$work/with-system.names"
grep -qx 'Cobalt System Component' "$work/with-system.names" || fail "the system component is not listed at first"
shown=$(($(wc -l <"$work/with-system.names") - 1))
main="$(wait_window 'Uninstall Manager')"
take_keyboard "$main"
keys alt+v Down Return
main="$(wait_window 'Uninstall Manager' 10 "Total $shown programs")"
shot 12-hidden
export_names "$work/without-system.txt" >"$work/without-system.names"
grep -vx 'Cobalt System Component' "$work/with-system.names" | diff -u - "$work/without-system.names" ||
  fail "hiding the system components hid something else"
wine_run reg query 'HKCU\Software\Quorvell\Tidewell' /v ShowSystemComponents | tr -d '\r' |
  grep -Eq 'ShowSystemComponents +REG_DWORD +0x0$' || fail "the choice was not kept"
take_keyboard "$main"
keys alt+f Down Down Down Return
wait_gone 'Uninstall Manager'
wine_start "$work/uninstaller-again.log" "$build/bin/uninstaller.exe"
wait_window 'Uninstall Manager' 60 "Total $shown programs" >/dev/null
export_names "$work/restarted.txt" >"$work/restarted.names"
diff -u <(sort "$work/without-system.names") <(sort "$work/restarted.names") || fail "the list after the restart"
main="$(wait_window 'Uninstall Manager')"
take_keyboard "$main"
keys alt+v Down Return
wait_window 'Uninstall Manager' 10 "Total $((shown + 1)) programs" >/dev/null
wine_run reg query 'HKCU\Software\Quorvell\Tidewell' /v ShowSystemComponents | tr -d '\r' |
  grep -Eq 'ShowSystemComponents +REG_DWORD +0x1$' || fail "showing them again was not kept"

step "the uninstall manager closes"
main="$(wait_window 'Uninstall Manager')"
take_keyboard "$main"
keys alt+f Down Down Down Return
wait_gone 'Uninstall Manager'
echo "uninstaller: all checks passed"
