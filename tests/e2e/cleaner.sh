#!/usr/bin/env bash
# The cleaner started as a user starts it, on the demo prefix (demo/clutter.reg
# and the shortcuts of scripts/demo.sh), and driven through its windows: the
# menus by keyboard, the list by keys, buttons by mouse. It checks what the
# windows show, the exported report, and what a repair and its restore change
# in the registry and on disk.
#   cleaner.sh WORKDIR BUILD
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source-path=SCRIPTDIR source=session.sh
source "$here/session.sh"
e2e_start "${1:?usage: cleaner.sh WORKDIR BUILD}" "${2:?usage: cleaner.sh WORKDIR BUILD}"
work="$COBALT_WINE_DIR"
build="$e2e_build"

# Wine's user in HKEY_USERS: HKEY_CURRENT_USER's own key there.
user_sid="S-1-5-21-0-0-0-1000"
backups="$e2e_drive_c/users/$e2e_user/AppData/Roaming/Quorvell/Cobaltine/Backups"
desktop_link="$e2e_drive_c/users/$e2e_user/Desktop/Northwind Reporter.lnk"

step "the demo prefix"
"$e2e_repo/scripts/demo-clutter.sh" "$build/tools" </dev/null
[ -f "$desktop_link" ] || fail "no shortcut $desktop_link"

# The expected report: comments out, the prefix's user in.
expected="$work/expected-report.txt"
grep -v '^#' "$here/cleaner-report.txt" | sed "s/{user}/$e2e_user/" >"$expected"
total="$(sed -n 's/^Problems found on your computer (Total \([0-9]*\) Problems):$/\1/p' "$expected")"

wine_start "$work/cobaltine.log" "$build/bin/cobaltine.exe"
main="$(wait_window Cobaltine 60)"

# The label above the list and the first panel of the status bar.
summary_of() { texts_of_class "$1" Static | grep '^Summary of found problems:'; }
status_of() { texts_of_class "$1" msctls_statusbar32 | head -n 1; }
# Esc closes the finished progress dialog $1 titled $2; prints the main window.
close_progress() {
  {
    take_keyboard "$1"
    keys Escape
    wait_gone "$2"
  } >&2
  wait_window Cobaltine
}

# File > Export ... into $1; the notice names the file.
export_report() {
  local file="$1" main
  rm -f "$file"
  main="$(wait_window Cobaltine)"
  take_keyboard "$main"
  keys F10 Down Return
  save_as "$file"
}

# The report without its dated first line, which must be there.
report_body() {
  ansi_lines "$1" >"$1.lines"
  head -n 1 "$1.lines" | grep -Eqx 'Report created on .+ by Quorvell Utilities\.' ||
    fail "the report's first line: $(head -n 1 "$1.lines")"
  tail -n +2 "$1.lines"
}

step "1. at start: an empty list, nothing to export"
[ "$(summary_of "$main")" = "Summary of found problems:" ] || fail "the summary label at start: $(summary_of "$main")"
[ -z "$(status_of "$main")" ] || fail "the status bar at start: $(status_of "$main")"
[ "$(state_of "$main" 'Repair your registry')" = disabled ] || fail "the task Repair your registry is enabled at start"
shot 1-start
# File > Export ... is greyed: Enter on it does nothing. Had it opened the
# file chooser, the keys that follow would go there and Action > Restore
# previous repairs would not open.
take_keyboard "$main"
keys F10 Down Return Escape Escape
keys F10 Right Down Down Down Return
restore="$(wait_window Restore)"
probe wait 'Save As' 0 >/dev/null && fail "the greyed File > Export ... opened the file chooser"
[ -z "$(probe selection Restore)" ] || fail "a backup is listed before any repair"
take_keyboard "$restore"
keys Escape
wait_gone Restore

step "3. a scan cancelled in Custom Controls"
main="$(wait_window Cobaltine)"
take_keyboard "$main"
keys F10 Right Down Return
# The Cancel button is pressed the moment the section shows.
probe clickwhen 'Scaning...' 'Scaning Custom Controls...' Cancel 120 >/dev/null ||
  fail "the scan never reached Custom Controls"
wait_gone 'Scaning...' 10
shot 3-cancelled
export_report "$work/cancelled.txt"
report_body "$work/cancelled.txt" >"$work/cancelled.body"
# The sections before Custom Controls whole, then at most Custom Controls.
sed -n '/^Custom Controls(/q;p' "$expected" >"$work/cancelled.expected"
before="$(wc -l <"$work/cancelled.expected")"
head -n "$before" "$work/cancelled.body" | diff -u "$work/cancelled.expected" - ||
  fail "the cancelled scan's report differs before Custom Controls"
later="$(tail -n +$((before + 1)) "$work/cancelled.body" | grep -E '\([0-9]+ Problems found\)$' |
  grep -v '^Custom Controls(' || true)"
[ -z "$later" ] || fail "sections after the cancel are listed: $later"
cancelled_total="$(grep -c '^Section: ' "$work/cancelled.body")"
main="$(wait_window Cobaltine)"
[ "$(status_of "$main")" = "$cancelled_total problems found" ] || fail "the status bar after the cancel: $(status_of "$main")"

step "2. a full scan, its report"
take_keyboard "$main"
keys F10 Right Down Return
dialog="$(wait_window 'Scaning...' 300 Close)"
shot 2-scan-finished
result="$(texts_of_class "$dialog" Static | grep 'problems found' || true)"
[ "$result" = "$total problems found,$total problems selected for repairing.\\n\\nClick Repair to solve them automatically or click Close to view details." ] ||
  fail "the scan's result: $result"
[ "$(texts_of_class "$dialog" Static | head -n 1)" = "Scan finished" ] || fail "no Scan finished"
control_line "$dialog" Repair | grep -q enabled || fail "no Repair button after a scan with problems"
main="$(close_progress "$dialog" 'Scaning...')"
[ "$(summary_of "$main")" = "Summary of found problems:  ($total problems found,$total problems selected for repairing)" ] ||
  fail "the summary label after the scan: $(summary_of "$main")"
[ "$(status_of "$main")" = "$total problems found" ] || fail "the status bar after the scan: $(status_of "$main")"
shot 2-main
export_report "$work/report.txt"
report_body "$work/report.txt" >"$work/report.body"
diff -u "$expected" "$work/report.body" || fail "the report differs from cleaner-report.txt"

step "4. ticks by keyboard"
# The summary label counts what is found and what is ticked.
summary() { echo "Summary of found problems:  ($1,$2 problems selected for repairing)"; }
# A click in the list gives it the keyboard; Home selects the first section,
# which opens, Down its first problem, Space clears its box.
list="$(control_line "$main" Problems)"
IFS=$'\t' read -r _ x y w _ <<<"$list"
xdotool mousemove $((x + w - 40)) $((y + 12)) click 1
keys Home Down space
wait_window Cobaltine 10 "$(summary "$total problems found" $((total - 1)))" >/dev/null
# Down to the section of HKEY_USERS, past the two problems of
# HKEY_LOCAL_MACHINE and the one of HKEY_CURRENT_USER: Space clears its two
# problems, and ticks them again.
keys Down Down Down Down Down Down space
wait_window Cobaltine 10 "$(summary "$total problems found" $((total - 3)))" >/dev/null
shot 4-section-cleared
keys space
wait_window Cobaltine 10 "$(summary "$total problems found" $((total - 1)))" >/dev/null

step "5. Open in Regedit"
keys Home Down
# The cleared problem's correction box says so.
main="$(wait_window Cobaltine 10 'Leave this entry without change')"
shot 5-selected
click_control "$main" 'Open in Regedit'
key='HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders'
# The jump ends with the value selected in the editor's list, the key named
# in its status bar. (The jump's last step, a click at the tree's corner,
# takes Wine's tree back to its top item, so the tree itself is not asked.)
for _ in $(seq 60); do
  [ "$(probe selection 'Registry Editor' | sed -n 's/^list\t//p')" = "Old Projects" ] && break
  sleep 0.5
done
editor="$(wait_window 'Registry Editor')"
shot 5-regedit
status="$(status_of "$editor")"
[ "${status#*\\}" = "$key" ] || fail "the registry editor shows '$status', not $key"
[ "$(probe selection 'Registry Editor' | sed -n 's/^list\t//p')" = "Old Projects" ] ||
  fail "the registry editor's list has not selected Old Projects: $(probe selection 'Registry Editor')"
click_line "$(probe closebox 'Registry Editor')"
wait_gone 'Registry Editor'
probe ended regedit.exe 30 || fail "the registry editor did not end"

# A problem of the 32-bit view: the 64-bit editor opens it below Wow6432Node.
# Down from the first section to the second problem of Custom Controls, past
# the sections' problems (each section opens when it is selected).
main="$(wait_window Cobaltine)"
IFS=$'\t' read -r _ x y w _ <<<"$(control_line "$main" Problems)"
xdotool mousemove $((x + w - 40)) $((y + 12)) click 1
keys Home Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down Down
click_control "$(wait_window Cobaltine)" 'Open in Regedit'
key='HKEY_CLASSES_ROOT\Wow6432Node\CLSID\{3B9E4C21-7D2A-4E6F-A1B3-5C8D9E0F1A21}'
# The jump is done when the editor's status bar names the key.
for _ in $(seq 60); do
  status="$(status_of "$(probe wait 'Registry Editor' 0 || true)")"
  [ "${status#*\\}" = "$key" ] && break
  sleep 0.5
done
shot 5-regedit-32bit
[ "${status#*\\}" = "$key" ] || fail "the registry editor shows '$status', not $key"
click_line "$(probe closebox 'Registry Editor')"
wait_gone 'Registry Editor'
# The editor notes its last key as it ends; the exports below come after.
probe ended regedit.exe 30 || fail "the registry editor did not end"

step "6. a repair with one problem cleared, and its restore"
# The lines of an export (export_root) that the changes of cleaner-repair.txt
# remove (old) or add (new), sorted.
changed_lines() {
  awk -F'\t' -v side="$1" -v sid="$user_sid" '
    function compared(path) {
      path = tolower(path)
      if (index(path, "hkey_current_user\\") == 1) return "hkey_users\\" tolower(sid) substr(path, 18)
      if (index(path, "hkey_classes_root\\") == 1) return "hkey_local_machine\\software\\classes" substr(path, 18)
      return path
    }
    # The editor exports a key the views share a second time, below
    # Wow6432Node, through the link kept there: one key, one path.
    function linked(path,    i, from) {
      for (i = 1; i <= nlinks; i++) {
        from = link_from[i]
        if (path == from || index(path, from "\\") == 1) return link_to[i] substr(path, length(from) + 1)
      }
      return path
    }
    # A value name as regedit writes it: quoted, with \ and " escaped.
    function quoted(name,    out, c, i) {
      out = "\""
      for (i = 1; i <= length(name); i++) {
        c = substr(name, i, 1)
        out = out (c == "\\" || c == "\"" ? "\\" : "") c
      }
      return out "\""
    }
    BEGIN {
      n = 0; w = "hkey_local_machine\\software\\wow6432node\\"; m = "hkey_local_machine\\software\\"
      nlinks = split(w "classes|" w "microsoft\\windows\\currentversion\\app paths|" w "registered applications", link_from, "|")
      split(m "classes\\wow6432node|" m "microsoft\\windows\\currentversion\\app paths|" m "registered applications", link_to, "|")
    }
    FNR == NR {
      if ($0 ~ /^#/ || $0 == "") next
      kind[n] = $1; path[n] = compared($2); name[n] = tolower($3 == "" ? "@" : quoted($3)); data[n] = $4; n++
      next
    }
    {
      close_at = index($0, "]")
      key = substr($0, 2, close_at - 2); rest = substr($0, close_at + 2)
      lower = linked(tolower(key)); value = tolower(rest)
      for (i = 0; i < n; i++) {
        hit = 0
        if (kind[i] == "key") hit = lower == path[i] || index(lower, path[i] "\\") == 1
        else hit = rest != "" && lower == path[i] && index(value, name[i] "=") == 1
        if (!hit) continue
        if (side == "old") print
        else if (side == "new" && kind[i] == "set") print "[" key "] " substr(rest, 1, length(name[i])) "=" data[i]
        break
      }
    }' "$here/cleaner-repair.txt" "$2" | LC_ALL=C sort
}

for root in HKEY_LOCAL_MACHINE HKEY_USERS; do export_root "$root" "$work/before.$root"; done
main="$(wait_window Cobaltine)"
take_keyboard "$main"
keys F10 Right Down Down Return
dialog="$(wait_window 'Repairing...' 300 Close)"
shot 6-repair-finished
[ "$(texts_of_class "$dialog" Static | head -n 1)" = "Repair finished" ] || fail "no Repair finished"
texts_of_class "$dialog" Static |
  grep -qxF 'Your selected problems have been successfully repaired.\n\nClick Scan again to scan the same sections once more.' ||
  fail "the repair's result: $(texts_of_class "$dialog" Static | tr '\n' '|')"
main="$(close_progress "$dialog" 'Repairing...')"
# The cleared problem stays listed, ticked off.
[ "$(summary_of "$main")" = "Summary of found problems:  (1 problem found,No problems selected for repairing)" ] ||
  fail "the summary after the repair: $(summary_of "$main")"
shot 6-main

for root in HKEY_LOCAL_MACHINE HKEY_USERS; do
  export_root "$root" "$work/after.$root"
  changed_lines old "$work/before.$root" >"$work/expected-gone.$root"
  changed_lines new "$work/before.$root" >"$work/expected-new.$root"
  LC_ALL=C comm -23 "$work/before.$root" "$work/after.$root" | diff -u "$work/expected-gone.$root" - ||
    fail "the repair removed other lines of $root than cleaner-repair.txt says"
  LC_ALL=C comm -13 "$work/before.$root" "$work/after.$root" | diff -u "$work/expected-new.$root" - ||
    fail "the repair added other lines to $root than cleaner-repair.txt says"
done
if [ ! -s "$work/expected-gone.HKEY_LOCAL_MACHINE" ] || [ ! -s "$work/expected-gone.HKEY_USERS" ]; then
  fail "cleaner-repair.txt matches nothing in an export"
fi
grep -qF '"Old Projects"="C:\\Projects (moved)"' "$work/after.HKEY_USERS" || fail "the cleared Old Projects was deleted"
[ ! -e "$desktop_link" ] || fail "the dead shortcut is still on the desktop"
[ -f "$COBALT_WINE_DIR/home/.local/share/Trash/files/Northwind Reporter.lnk" ] ||
  fail "the dead shortcut is not in the recycle bin"

# One backup file, named by the one new section of index.ini, with its date.
[ -f "$backups/index.ini" ] || fail "no $backups/index.ini"
mapfile -t sections < <(ansi_lines "$backups/index.ini" | sed -n 's/^\[\(.*\)\]$/\1/p')
[ "${#sections[@]}" = 1 ] || fail "index.ini has ${#sections[@]} sections: ${sections[*]}"
[ "$(ansi_lines "$backups/index.ini" | grep -v '^\[' | grep -v '^$' | cut -d= -f1)" = Date ] ||
  fail "index.ini holds more than the date: $(ansi_lines "$backups/index.ini")"
files=("$backups"/*)
if [ "${#files[@]}" != 2 ] || [ ! -f "$backups/${sections[0]}" ]; then fail "the backups: ${files[*]}"; fi
[ -s "$backups/${sections[0]}" ] || fail "the backup ${sections[0]} is empty"

# Action > Restore previous repairs: the backup is listed, not selected
# (Restore and Delete act on a chosen one); a click selects it; Restore, Yes.
take_keyboard "$main"
keys F10 Right Down Down Down Return
restore="$(wait_window Restore)"
row="$(probe selection Restore | sed -n 's/^row\t//p')"
[[ "$row" == "Backup - "* ]] || fail "the Restore dialog lists: $(probe selection Restore)"
click_first_row "$restore"
[ "$(probe selection Restore | sed -n 's/^list\t//p')" = "$row" ] || fail "a click did not select the backup"
shot 6-restore
click_control "$restore" Restore
confirm="$(wait_window Confirm 30)"
grep -qF "Are you sure you want to restore $row to the system registry?" <<<"$confirm" || fail "the question: $confirm"
click_control "$confirm" '&Yes'
wait_gone Restore
for root in HKEY_LOCAL_MACHINE HKEY_USERS; do
  export_root "$root" "$work/restored.$root"
  # Every deleted key and value is back as it was, and so is the list of
  # recent files the repair rewrote: its old text is in the backup too.
  LC_ALL=C comm -3 "$work/before.$root" "$work/restored.$root" | diff -u /dev/null - ||
    fail "the restore did not give $root back as it was"
done

step "7. a problem ignored, the cleaner started again"
ignore_list="$e2e_drive_c/users/$e2e_user/AppData/Roaming/Quorvell/Cobaltine/IgnoreList.txt"
# The entries of the ignore list, without the date: "value<TAB>location<TAB>name".
ignored_entries() { sed '1s/^\xEF\xBB\xBF//' "$ignore_list" | tr -d '\r' | grep -v '^;' | tail -n +2 | cut -f1,3-; }
# A full scan from the menu; prints the result text of its dialog, which it closes.
full_scan() {
  local main dialog
  main="$(wait_window Cobaltine)"
  take_keyboard "$main" >&2
  keys F10 Right Down Return
  dialog="$(wait_window 'Scaning...' 300 Close)"
  texts_of_class "$dialog" Static | grep 'problems found' || true
  close_progress "$dialog" 'Scaning...' >/dev/null
}
# The one problem left, "Old Projects", selected by keys; Shift+F10 opens the
# list's pop-up menu, Home goes to its first item, Down to "Ignore this entry".
main="$(wait_window Cobaltine)"
IFS=$'\t' read -r _ x y w _ <<<"$(control_line "$main" Problems)"
xdotool mousemove $((x + w - 40)) $((y + 12)) click 1
keys Home Down
wait_window Cobaltine 10 'Leave this entry without change' >/dev/null
keys shift+F10
sleep 1
shot 7-popup
keys Home Down Return
main="$(wait_window Cobaltine 10 'Summary of found problems:  (No problems found,No problems selected for repairing)')"
shot 7-ignored
shell_folders='HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders'
[ "$(ignored_entries)" = "$(printf 'value\t%s\tOld Projects' "$shell_folders")" ] ||
  fail "the ignore list holds: $(ignored_entries)"
head -c 3 "$ignore_list" | cmp -s - <(printf '\xEF\xBB\xBF') || fail "the ignore list has no byte-order mark"

take_keyboard "$main"
keys F10 Down Down Return
wait_gone Cobaltine
wine_start "$work/cobaltine-again.log" "$build/bin/cobaltine.exe"
wait_window Cobaltine 60 >/dev/null
# The repair sent the dead shortcut to the recycle bin; the restore brought
# back the registry only. The ignored entry is counted, not listed.
result="$(full_scan)"
left=$((total - 2))
[ "$result" = "$left problems found,$left problems selected for repairing.\n1 problem on your ignore list was not listed.\n\nClick Repair to solve them automatically or click Close to view details." ] ||
  fail "the scan with the entry ignored: $result"

# Action > Ignore list... lists it; Remove takes it off the list.
main="$(wait_window Cobaltine)"
take_keyboard "$main"
keys F10 Right Down Down Down Down Return
dialog="$(wait_window 'Ignore list')"
[ "$(probe selection 'Ignore list' | sed -n 's/^row\t//p')" = "$shell_folders" ] ||
  fail "the ignore list dialog lists: $(probe selection 'Ignore list')"
click_first_row "$dialog"
shot 7-ignore-list
click_control "$(wait_window 'Ignore list')" Remove
for _ in $(seq 20); do
  [ -z "$(probe selection 'Ignore list')" ] && break
  sleep 0.5
done
[ -z "$(probe selection 'Ignore list')" ] || fail "the entry is still listed: $(probe selection 'Ignore list')"
[ -z "$(ignored_entries)" ] || fail "the ignore list still holds: $(ignored_entries)"
take_keyboard "$(wait_window 'Ignore list')"
keys Escape
wait_gone 'Ignore list'
result="$(full_scan)"
left=$((total - 1))
[ "$result" = "$left problems found,$left problems selected for repairing.\n\nClick Repair to solve them automatically or click Close to view details." ] ||
  fail "the scan with nothing ignored: $result"

step "the cleaner closes"
main="$(wait_window Cobaltine)"
take_keyboard "$main"
keys F10 Down Down Return
wait_gone Cobaltine
echo "cleaner: all checks passed"
