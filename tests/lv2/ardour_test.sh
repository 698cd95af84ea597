#!/usr/bin/env bash
# Ardour 7, headless, as an LV2 host: it loads the bundle, lists the factory programs as presets
# by name, loads one, sets a control, saves the session with the plug-in's state, and gets every
# control back when the session is loaded again.
#
#   ardour_test.sh LV2_PATH
#
# Exit status 0 when every check passed, 77 when Ardour is not installed, 1 otherwise.
set -uo pipefail

if ! command -v ardour7-lua >/dev/null; then
  echo "Ardour is not installed; skipping the host test"
  exit 77
fi
export LV2_PATH=$1
here=$(dirname "$(realpath "$0")")
lua_script=$here/ardour_session.lua
# A normal call takes a few seconds; the margin is for a loaded machine.
CALL_SECONDS=90

work=$(mktemp -d "${TMPDIR:-/tmp}/tavren-ardour-lv2.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Ardour's per-user files go into the temporary folder, away from the user's own Ardour.
export HOME=$work/home
export XDG_CONFIG_HOME=$work/config
export XDG_CACHE_HOME=$work/cache
export XDG_DATA_HOME=$work/data
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
# Ardour 7.3 stops at start-up on processors with AVX-512 unless its FPU flags leave them out.
export ARDOUR_FPU_FLAGS=${ARDOUR_FPU_FLAGS:-95}
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0:detect_leaks=0

fail() {
  echo "FAILED: $*"
  exit 1
}

# host_session MODE ARGS...: one bounded ardour7-lua call of ardour_session.lua, its output kept
# in MODE.log. A sanitizer report inside the host counts as a failure even when the call itself
# ends well.
host_session() {
  local step=$1
  local log=$work/$step.log
  timeout "$CALL_SECONDS" ardour7-lua "$lua_script" "$@" >"$log" 2>&1
  local status=$?
  if [ $status -ne 0 ] || grep -qE 'AddressSanitizer|runtime error:' "$log"; then
    cat "$log"
    [ $status -eq 124 ] && fail "ardour7-lua did not finish the $step step within $CALL_SECONDS s"
    fail "ardour7-lua ended the $step step with status $status"
  fi
  grep '^host: ' "$log" | sed 's/^host: /  /'
}

session=$work/session
host_session create "$session"
values=$(grep '^host: values ' "$work/create.log" | sed 's/^host: values //')
[ -n "$values" ] || fail "the create step printed no values"

# The plug-in's own state (the current program and renamed names) is saved beside the ports.
grep -rqs 'urn:tavrenaudio:tavrengrind#program' "$session" ||
  fail "the saved session holds no state of the plug-in's own"

host_session reload "$session" "$values"
echo "Ardour loaded, saved and restored the LV2 plug-in"
