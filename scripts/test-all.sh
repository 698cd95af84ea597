#!/usr/bin/env bash
# What `make test` runs: every build, the fuzzers, and every suite. The builds and the fuzzers
# keep the cores busy on their own and run one after the other; the four suites then run side by
# side, because each of them spends much of its time waiting (on X and Wine round trips, on the
# window tests that take turns, on the programs under Wine starting up) and alone leaves the
# cores idle for it. Each suite's output is kept and printed whole once all have ended, the
# release suite's last so that its summary closes the output. Any failure fails the whole.
set -euo pipefail
jobs=${1:-$(nproc)}
cd "$(dirname "$0")/.."

make --no-print-directory build-fuzz JOBS="$jobs"
FUZZ_JOBS="$jobs" bash scripts/run-fuzz.sh build/fuzz
make --no-print-directory build-asan build-tsan windows-tests build JOBS="$jobs"

# The Windows suite compares the Windows engine's output with the release build's, so both are
# built before any suite starts.
suites=(asan tsan windows-tests release)
logs=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill -- -"$pid" 2>/dev/null || true
  done
  rm -rf "$logs"
}
trap cleanup EXIT

echo "The suites run side by side: ${suites[*]}; each one's output follows when all have ended."
set -m  # each suite in a process group of its own, so that stopping one reaches all its tests
for suite in "${suites[@]}"; do
  ctest --preset "$suite" -j "$jobs" >"$logs/$suite.log" 2>&1 &
  pids+=($!)
done
set +m

failed=()
for i in "${!suites[@]}"; do
  rc=0
  wait "${pids[$i]}" || rc=$?
  [ "$rc" -eq 0 ] || failed+=("${suites[$i]}")
done
pids=()
for suite in "${suites[@]}"; do
  echo
  echo "== The $suite suite"
  cat "$logs/$suite.log"
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "test-all: these suites failed: ${failed[*]}" >&2
  exit 1
fi
