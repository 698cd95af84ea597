#!/usr/bin/env bash
# What `make test` runs: every build and every suite. The Wine suite spends most of its time
# waiting (Wine starting each program, the window tests' round trips through the X server, one
# window test at a time), so it runs beside the fuzzers and the sanitizer builds instead of
# after them; its output is printed whole when it ends, and the release suite runs last so that
# its summary closes the output. Any failure fails the whole; a failure in the foreground stops
# the Wine suite too.
set -euo pipefail
jobs=${1:-$(nproc)}
cd "$(dirname "$0")/.."

make --no-print-directory windows-tests build JOBS="$jobs"

wine_log=$(mktemp)
wine_pid=
stop_wine_suite() {
  if [ -n "$wine_pid" ] && kill -0 "$wine_pid" 2>/dev/null; then
    kill -- -"$wine_pid" 2>/dev/null || kill "$wine_pid" 2>/dev/null || true
    wait "$wine_pid" 2>/dev/null || true
  fi
  rm -f "$wine_log"
}
trap stop_wine_suite EXIT

echo "The Windows suite runs under Wine beside the builds that follow; its output comes when it ends."
set -m  # its own process group, so that stopping it reaches every test it started
ctest --preset windows-tests -j "$jobs" >"$wine_log" 2>&1 &
wine_pid=$!
set +m

make --no-print-directory fuzz test-asan test-tsan JOBS="$jobs"

wine_rc=0
wait "$wine_pid" || wine_rc=$?
wine_pid=
echo
echo "The Windows suite under Wine:"
cat "$wine_log"
if [ "$wine_rc" -ne 0 ]; then
  echo "test-all: the Windows suite failed (exit $wine_rc)" >&2
  exit "$wine_rc"
fi

make --no-print-directory test-release JOBS="$jobs"
