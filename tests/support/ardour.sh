# shellcheck shell=bash
# Shell helpers of the scripts that run headless Ardour 7 around the plug-in: the host tests in
# tests/ardour/ and tests/lv2/ and the benchmark in bench/. Sourced, not run:
#
#   . "$repo/tests/support/ardour.sh"
#   ardour_prepare "$work"
#
# The Lua session scripts load their own helpers from tests/support/ardour_helpers.lua, which
# ardour_prepare points them to.

ARDOUR_LIB=/usr/lib/ardour7
ARDOUR_SCANNER=$ARDOUR_LIB/ardour-vst-scanner

fail() {
  echo "FAILED: $*"
  exit 1
}

# ardour_prepare WORK: the environment every Ardour call of a script runs in.
ardour_prepare() {
  local work=$1
  # Ardour keeps its configuration, its plug-in scan cache and its other per-user files below
  # these; pointing them into the temporary folder keeps the run away from the user's own Ardour.
  export HOME=$work/home
  export XDG_CONFIG_HOME=$work/config
  export XDG_CACHE_HOME=$work/cache
  export XDG_DATA_HOME=$work/data
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"

  export TAVREN_ARDOUR_HELPERS
  TAVREN_ARDOUR_HELPERS=$(dirname "$(realpath "${BASH_SOURCE[0]}")")/ardour_helpers.lua

  # A sanitizer build of the plug-in brings its runtime along when Ardour opens it. Preloading
  # the runtime instead makes Ardour hang in its start-up, so the late runtime is accepted as it
  # is.
  export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0:detect_leaks=0

  # Ardour 7.3's AVX-512 buffer-mixing routine writes past the end of its own export buffer for
  # some buffer alignments (mended in Ardour 8.5) and corrupts the heap whatever plug-in is
  # loaded. On a processor with AVX-512 the host is told the processor features it would detect,
  # less that one. The bits: flush-to-zero 1, denormals-are-zero 2, SSE 4, SSE2 8, AVX 16,
  # AVX-512F 32, FMA 64 (95 on an AVX-512 machine).
  if [ -z "${ARDOUR_FPU_FLAGS:-}" ] && grep -qw avx512f /proc/cpuinfo 2>/dev/null; then
    local fpu_flags=15
    grep -qw avx /proc/cpuinfo && fpu_flags=$((fpu_flags | 16))
    grep -qw fma /proc/cpuinfo && fpu_flags=$((fpu_flags | 64))
    export ARDOUR_FPU_FLAGS=$fpu_flags
    echo "AVX-512 present: Ardour runs with ARDOUR_FPU_FLAGS=$ARDOUR_FPU_FLAGS"
  fi
}

# ardour_lua SECONDS LOG SCRIPT ARGS...: one ardour7-lua call of SCRIPT, bounded to SECONDS, its
# output kept in LOG; what it says is printed and the script ends when the call fails. A
# sanitizer report inside the host counts as a failure even when the call itself ends well.
ardour_lua() {
  local seconds=$1 log=$2 script=$3
  shift 3
  # Written so that a caller under set -e still gets the log shown.
  local status=0
  timeout "$seconds" ardour7-lua "$script" "$@" >"$log" 2>&1 || status=$?
  if [ $status -ne 0 ] || grep -qE 'AddressSanitizer|runtime error:' "$log"; then
    cat "$log"
    local step
    step=$(basename "$log" .log)
    [ $status -eq 124 ] && fail "ardour7-lua did not finish the $step step within $seconds s"
    fail "ardour7-lua ended the $step step with status $status"
  fi
}

# ardour_scan SECONDS PLUGIN LOG: Ardour lists only plug-ins from its scan cache, so its scanner
# runs on the built plug-in first. The scanner exits 0 even when the plug-in fails to load; its
# own report tells.
ardour_scan() {
  local seconds=$1 plugin=$2 log=$3
  # Ardour trusts a cache entry only when the plug-in file is older than it, in whole seconds, so
  # a plug-in built within the second of the scan would count as changed since and not be listed.
  local built
  built=$(stat -c %Y "$plugin")
  for _ in 1 2 3; do
    [ "$(date +%s)" -gt "$built" ] && break
    sleep 1
  done
  [ "$(date +%s)" -gt "$built" ] || fail "the plug-in's modification time lies in the future"
  timeout "$seconds" env LD_LIBRARY_PATH=$ARDOUR_LIB${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} \
    "$ARDOUR_SCANNER" -f "$plugin" >"$log" 2>&1 || true
  grep -q "Found Plugin: .* TavrenGrind" "$log" || {
    cat "$log"
    fail "the scanner did not find the plug-in"
  }
}
