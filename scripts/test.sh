#!/usr/bin/env bash
# Builds and runs every test: native (sanitizers, sandbox backends), then the
# Windows build under Wine (real registry, file system and shell).
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"
jobs="$(nproc)"

scripts/bootstrap.sh

echo "== native =="
cmake --preset native >/dev/null
cmake --build build/native -j "$jobs"
ctest --test-dir build/native --output-on-failure -j "$jobs"

echo "== ThreadSanitizer: the workers =="
cmake --preset tsan >/dev/null
cmake --build build/tsan -j "$jobs" --target foundation_tests scan_tests app_tests uninst_tests
export TSAN_OPTIONS="halt_on_error=1"
build/tsan/tests/foundation_tests --gtest_brief=1 --gtest_filter='Thread*:RunAndWait*'
build/tsan/tests/scan_tests --gtest_brief=1
# The repair worker; the scan and the repair stopped at seeded random moments;
# one worker at a time.
build/tsan/tests/app_tests --gtest_brief=1 --gtest_filter='RepairRun*:*UnwritableBackup*:*WorkerStops*:OneWorkerAtATime*'
# The uninstall manager's listing, size and shortcut workers, also with the
# window going at seeded random moments.
build/tsan/tests/uninst_tests --gtest_brief=1
unset TSAN_OPTIONS

echo "== fuzzing: the parsers, 30 s each =="
cmake --preset fuzz >/dev/null
cmake --build build/fuzz -j "$jobs" --target fuzzers
fuzz/run.sh 30

echo "== windows (Wine) =="
cmake --preset windows >/dev/null
cmake --build build/windows -j "$jobs"
ctest --test-dir build/windows --output-on-failure
