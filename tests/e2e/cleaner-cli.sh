#!/usr/bin/env bash
# cobaltine.exe started with arguments, as a fleet tool starts it, on the demo
# prefix (demo/clutter.reg and scripts/demo-clutter.sh): its standard streams
# are files here, as they are for a scheduled task or a remote command. It
# checks the json report row for row against the report the window exports
# (tests/e2e/cleaner-report.txt, which e2e_cleaner compares the window's
# File > Export ... with), a repair and its restore against registry exports
# of both views, and the exit codes.
#   cleaner-cli.sh WORKDIR BUILD
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source-path=SCRIPTDIR source=session.sh
source "$here/session.sh"
e2e_start "${1:?usage: cleaner-cli.sh WORKDIR BUILD}" "${2:?usage: cleaner-cli.sh WORKDIR BUILD}"
work="$COBALT_WINE_DIR"
build="$e2e_build"
backups="$e2e_drive_c/users/$e2e_user/AppData/Roaming/Quorvell/Cobaltine/Backups"

cobaltine() { run_bin cobaltine.exe "$@"; }
# Both registry views, as the 64-bit registry editor exports them.
export_views() {
  local root
  for root in HKEY_LOCAL_MACHINE HKEY_USERS; do
    rm -f "$1.$root"
    wine_run --native regedit /E "$(windows_path "$1.$root")" "$root" >/dev/null 2>&1 || true
    [ -s "$1.$root" ] || fail "regedit /E $root wrote nothing"
  done
}
same_views() {
  local root
  for root in HKEY_LOCAL_MACHINE HKEY_USERS; do
    cmp "$1.$root" "$2.$root" || fail "$3: the export of $root differs"
  done
}

step "the demo prefix"
"$e2e_repo/scripts/demo-clutter.sh" "$build/tools" </dev/null

step "bad arguments: the usage text and exit code 5"
cobaltine /scan /format:xml
expect_rc 5 "an unknown format"
[ ! -s "$work/out" ] || fail "standard output after bad arguments: $(cat "$work/out")"
tr -d '\r' <"$work/err" >"$work/usage"
head -n 1 "$work/usage" | grep -qx 'Unknown format "xml": text, csv or json.' || fail "the error: $(head -n 1 "$work/usage")"
grep -qx 'Usage:' "$work/usage" || fail "no usage text"
grep -qF '  cobaltine.exe /restore:NAME|latest [/quiet]' "$work/usage" || fail "the usage text lacks /restore"
grep -qF '6 a file could not be written or read' "$work/usage" || fail "the usage text lacks the exit codes"

step "a section that finds nothing: exit code 0"
cobaltine /scan "/sections:Adware and Spyware,Device Drivers"
expect_rc 0 "nothing found"
[ "$(tr -d '\r' <"$work/out" | tail -n 1)" = "Problems found on your computer (Total 0 Problems):" ] ||
  fail "the report of nothing on standard output: $(cat "$work/out")"
grep -q 'Scan finished: 0 problems found.' "$work/err" || fail "no summary: $(cat "$work/err")"

step "the json report, row for row the window's report"
cobaltine /scan /format:json "/report:$(windows_path "$work/report.json")"
expect_rc 1 "problems found"
jq -e . "$work/report.json" >/dev/null || fail "the report is no json"
[ "$(jq -r .computer "$work/report.json")" != "" ] || fail "no computer name"
# The window's report without its dated first line, from the json rows:
# sections in list order, each with its count, each row's location and reason.
{
  echo
  echo "Problems found on your computer: "
  printf -- '-%.0s' $(seq 70)
  echo
  jq -r '
    reduce .problems[] as $r ([];
      if length > 0 and .[-1].section == $r.section then .[-1].rows += [$r]
      else . + [{section: $r.section, rows: [$r]}] end)
    | .[]
    | "\(.section)(\(.rows | length) Problems found)", "",
      (.rows[] | "Section: \(.root)\(.key)", "Reason : \(.reason)", "")' "$work/report.json"
  printf -- '-%.0s' $(seq 70)
  echo
  echo "Problems found on your computer (Total $(jq '.problems | length' "$work/report.json") Problems):"
} >"$work/report.body"
grep -v '^#' "$here/cleaner-report.txt" | sed "s/{user}/$e2e_user/" >"$work/expected-report.txt"
diff -u "$work/expected-report.txt" "$work/report.body" || fail "the json report differs from the window's report"
[ "$(jq '.total' "$work/report.json")" = "$(jq '.problems | length' "$work/report.json")" ] || fail "the total"
# Each row carries its view: below Wow6432Node the 32-bit one; a file none.
jq -e '.problems | all(
  if .root == "" then .view == "" and .correction == "delete file"
  elif (.key | ascii_downcase | contains("wow6432node")) then .view == "32-bit"
  else .view == "64-bit" end)' "$work/report.json" >/dev/null ||
  fail "a row's view: $(jq -c '.problems[] | [.root, .key, .view]' "$work/report.json")"
jq -e '[.problems[] | .view] | index("32-bit") and index("64-bit")' "$work/report.json" >/dev/null ||
  fail "the demo has problems of both views"
jq -e '.problems | all(.repaired == false)' "$work/report.json" >/dev/null || fail "a scan repaired something"

step "csv on standard output, progress aside"
cobaltine /scan /sections:ShortCuts /format:csv
expect_rc 1 "a dead shortcut"
[ "$(head -n 1 "$work/out" | tr -d '\r')" = '"section","root","key","view","valueName","data","reason","correction","repaired"' ] ||
  fail "the csv header: $(head -n 1 "$work/out")"
grep -qF "\"ShortCuts\",\"\",\"C:\\users\\$e2e_user\\Desktop\\Northwind Reporter.lnk\",\"\"," "$work/out" ||
  fail "the dead shortcut's row: $(cat "$work/out")"
grep -q '^Scaning ShortCuts...' "$work/err" || fail "no progress on standard error: $(cat "$work/err")"

step "a repair whose backup cannot be written changes nothing: exit code 4"
export_views "$work/before"
mkdir -p "$(dirname "$backups")"
: >"$backups"
cobaltine /repair /quiet
expect_rc 4 "the backup failed"
[ ! -s "$work/out" ] || fail "quiet, yet standard output: $(cat "$work/out")"
grep -qF 'The backup could not be written. Nothing was repaired.' "$work/err" || fail "the error: $(cat "$work/err")"
export_views "$work/unchanged"
same_views "$work/before" "$work/unchanged" "after the failed backup"
rm -f "$backups"

step "/scan /repair, then /restore:latest"
cobaltine /scan /repair /format:json "/report:$(windows_path "$work/repair.json")"
expect_rc 2 "all repaired"
grep -q 'Your selected problems have been successfully repaired.' "$work/out" || fail "the result: $(cat "$work/out")"
[ "$(jq '.problems | length' "$work/repair.json")" = "$(jq '.problems | length' "$work/report.json")" ] ||
  fail "the repair's report has other rows than the scan's"
jq -e '.problems | all(.repaired)' "$work/repair.json" >/dev/null || fail "a row is not marked repaired"
[ ! -e "$e2e_drive_c/users/$e2e_user/Desktop/Northwind Reporter.lnk" ] || fail "the dead shortcut stays"
export_views "$work/repaired"
cmp -s "$work/before.HKEY_LOCAL_MACHINE" "$work/repaired.HKEY_LOCAL_MACHINE" && fail "the repair changed nothing"
cobaltine /backups /format:json
expect_rc 0 "the backups listed"
[ "$(jq '.backups | length' "$work/out")" = 1 ] || fail "the backups: $(cat "$work/out")"
name="$(jq -r '.backups[0].name' "$work/out")"
[ -s "$backups/$name" ] || fail "no backup file $name"
head -c 2 "$backups/$name" | od -An -tx1 | grep -q 'ff fe' || fail "the backup is no registry editor file"
cobaltine /restore:latest
expect_rc 0 "restored"
grep -q "^Restored Backup - " "$work/out" || fail "the restore's line: $(cat "$work/out")"
export_views "$work/restored"
same_views "$work/before" "$work/restored" "after the restore"

step "a restore that cannot be done: exit code 6"
cobaltine /restore:12345.678
expect_rc 6 "no such backup"
grep -qF 'There is no backup named 12345.678' "$work/err" || fail "the error: $(cat "$work/err")"
printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Cobalt Broken]\r\n"a"=dword:zz\r\n' |
  iconv -f UTF-8 -t UTF-16 >"$backups/$name"
cobaltine "/restore:$name"
expect_rc 6 "a damaged backup"
grep -qF 'line 4 cannot be read. Nothing was restored.' "$work/err" || fail "the error: $(cat "$work/err")"
wine_run reg query 'HKEY_CURRENT_USER\Software\Cobalt Broken' >/dev/null 2>&1 && fail "a damaged backup wrote a key"

echo "cleaner-cli: all checks passed"
