#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for a bounded time; fails when any of them crashes
# or makes a sanitizer report. FUZZ_SECONDS sets the time per target, FUZZ_JOBS how many targets
# run at once (each is one process on one core: on N cores, N of them take no longer than one,
# and every target still gets its whole time).
set -euo pipefail
build=${1:-build/fuzz}
seconds=${FUZZ_SECONDS:-20}
jobs=${FUZZ_JOBS:-$(nproc)}
shopt -s nullglob
targets=()
for target in "$build"/tests/fuzz/fuzz_*; do
  [ -f "$target" ] && [ -x "$target" ] && targets+=("$target")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "run-fuzz: no fuzz targets in $build" >&2
  exit 1
fi
[ "$jobs" -ge 1 ] 2>/dev/null || jobs=1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One target: its corpus and log under the work folder, its exit code in NAME.rc.
fuzz_one() {
  local target=$1 name
  name=$(basename "$target")
  mkdir -p "$work/$name.corpus"
  local rc=0
  "$target" -max_total_time="$seconds" -print_final_stats=0 "$work/$name.corpus" \
    2>"$work/$name.log" || rc=$?
  echo "$rc" >"$work/$name.rc"
}

running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  echo "fuzz: $(basename "$target") for ${seconds}s"
  fuzz_one "$target" &
  running=$((running + 1))
done
wait || true

# The reports in the targets' order, so that the output reads the same however they overlapped.
failed=0
for target in "${targets[@]}"; do
  name=$(basename "$target")
  rc=$(cat "$work/$name.rc" 2>/dev/null || echo 1)
  if [ "$rc" -ne 0 ]; then
    echo "fuzz: $name failed (exit $rc)" >&2
    tail -n 40 "$work/$name.log" >&2
    failed=1
  else
    echo "$name: $(tail -n 1 "$work/$name.log")"
  fi
done
exit "$failed"
