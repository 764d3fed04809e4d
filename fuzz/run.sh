#!/usr/bin/env bash
# Runs the fuzz targets of build/fuzz (cmake --preset fuzz; cmake --build
# build/fuzz --target fuzzers), each for a bounded time from the seed corpus
# in fuzz/corpus/<target>, and prints the executions of each. A crash, a
# sanitizer report or a broken invariant fails the run and leaves the input
# in build/fuzz/artifacts/.
#   fuzz/run.sh [seconds per target] [target ...]     default: 30, every target
# The corpus each run grows stays in build/fuzz/corpus/<target> for the next.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${COBALT_FUZZ_BUILD:-$repo/build/fuzz}"
seconds="${1:-30}"
shift || true
targets=("$@")
if [ "${#targets[@]}" -eq 0 ]; then targets=(import inifile stamp cmdline args); fi

# Longest input per target: registry files need room for a few keys.
max_len() {
  case "$1" in
    import) echo 1024 ;;  # the editor's files are UTF-16: two bytes a character
    inifile) echo 1024 ;;
    *) echo 256 ;;
  esac
}

mkdir -p "$build/artifacts"
status=0
for t in "${targets[@]}"; do
  exe="$build/fuzz/${t}_fuzzer"
  [ -x "$exe" ] || { echo "fuzz: $exe is missing (cmake --build $build --target fuzzers)" >&2; exit 2; }
  work="$build/corpus/$t"
  mkdir -p "$work"
  log="$build/artifacts/$t.log"
  # The allocation stacks of reports stay short; that costs no findings and
  # keeps the executions a second up.
  if ASAN_OPTIONS="malloc_context_size=2:${ASAN_OPTIONS:-}" "$exe" -max_len="$(max_len "$t")" \
       -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$build/artifacts/$t-" \
       "$work" "$repo/fuzz/corpus/$t" >"$log" 2>&1; then
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
    echo "fuzz: $t: ${runs:-?} executions in ${seconds} s, no crash"
  else
    echo "fuzz: $t FAILED, see $log" >&2
    grep -E 'ERROR|runtime error|SUMMARY|^[a-z].*: "' "$log" | head -20 >&2 || true
    status=1
  fi
done
exit "$status"
