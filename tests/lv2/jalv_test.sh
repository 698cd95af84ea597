#!/usr/bin/env bash
# jalv runs the bundle as a JACK client on a JACK server of its own (the dummy driver, no sound
# card), with two controls given on its command line, and lists them back from its console.
#
#   jalv_test.sh LV2_PATH PLUGIN_URI
#
# Exit status 0 when every check passed, 77 when jalv or jackd is not installed, 1 otherwise.
set -uo pipefail

if ! command -v jalv >/dev/null || ! command -v jackd >/dev/null || ! command -v jack_lsp >/dev/null; then
  echo "jalv or jackd is not installed; skipping"
  exit 77
fi
export LV2_PATH=$1
uri=$2
# Each bound only matters when something hangs.
CALL_SECONDS=60
POLLS=300

work=$(mktemp -d "${TMPDIR:-/tmp}/tavren-jalv.XXXXXX")
jackd_pid=""
jalv_pid=""
cleanup() {
  exec 3>&- 2>/dev/null
  [ -n "$jalv_pid" ] && kill "$jalv_pid" 2>/dev/null
  if [ -n "$jackd_pid" ]; then
    # A server busy with its start or its overruns may miss the first request to stop.
    for ((i = 0; i < 50; i++)); do
      kill "$jackd_pid" 2>/dev/null
      case $(ps -o stat= -p "$jackd_pid" 2>/dev/null) in '' | Z*) break ;; esac
      sleep 0.1
    done
    kill -KILL "$jackd_pid" 2>/dev/null
    wait "$jackd_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*"
  for log in "$work"/*.log; do echo "--- $log"; grep -v XRun "$log" | grep -v "Process error" | tail -n 20; done
  exit 1
}

# A server of this test's own, named after it, so that other JACK servers on the machine are
# neither used nor disturbed; its files live in the temporary folder.
export JACK_DEFAULT_SERVER=tavren-test-$$
export JACK_NO_AUDIO_RESERVATION=1
# No client starts a server of its own while this one is still starting.
export JACK_NO_START_SERVER=1
# A sanitizer build of the bundle brings its runtime into jalv late; that is accepted as it is.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0:detect_leaks=0
# JACK allows only a few servers on a machine at once; while other servers fill them, this one
# tries again a bounded number of times.
for ((attempt = 0; attempt < 20; attempt++)); do
  jackd --no-realtime -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
  jackd_pid=$!
  for ((i = 0; i < POLLS; i++)); do
    jack_lsp >/dev/null 2>&1 && break
    kill -0 "$jackd_pid" 2>/dev/null || break
    sleep 0.1
  done
  jack_lsp >/dev/null 2>&1 && break
  wait "$jackd_pid" 2>/dev/null
  jackd_pid=""
  grep -q 'Too many servers already active' "$work/jackd.log" || fail "jackd did not start"
  sleep 1
done
[ -n "$jackd_pid" ] || fail "jackd found no free server slot"

client=tavrengrind-$$
mkfifo "$work/commands"
timeout "$CALL_SECONDS" jalv -x -n "$client" -c drive=25 -c fltmode=3 "$uri" \
  <"$work/commands" >"$work/jalv.log" 2>&1 &
jalv_pid=$!
exec 3>"$work/commands"

# The plug-in's four audio ports appear once jalv has activated it on the server.
for ((i = 0; i < POLLS; i++)); do
  ports=$(jack_lsp 2>&1 | tee "$work/lsp.log" | grep -c "^$client:")
  [ "$ports" -ge 4 ] && break
  kill -0 "$jalv_pid" 2>/dev/null || fail "jalv ended before its ports appeared"
  sleep 0.1
done
[ "$ports" -ge 4 ] || fail "jalv's ports did not appear on the server after $i polls"
jack_connect system:capture_1 "$client:in_l" 2>/dev/null
jack_connect "$client:out_l" system:playback_1 2>/dev/null

echo controls >&3
exec 3>&-
wait "$jalv_pid"
status=$?
jalv_pid=""
[ $status -eq 0 ] || fail "jalv ended with status $status"

for expected in "Plugin:       $uri" "drive = 25.000000" "fltmode = 3.000000" "rate = 6800.000000" \
  "enabled = 1.000000"; do
  grep -qF "$expected" "$work/jalv.log" || fail "jalv did not print \"$expected\""
done
kill -0 "$jackd_pid" 2>/dev/null || fail "the JACK server did not survive the plug-in"
echo "jalv ran $uri on a JACK server with the dummy driver"
