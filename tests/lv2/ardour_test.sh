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
# shellcheck source=SCRIPTDIR/../support/ardour.sh
. "$here/../support/ardour.sh"
lua_script=$here/ardour_session.lua
# A normal call takes a few seconds; the margin is for a loaded machine.
CALL_SECONDS=90

work=$(mktemp -d "${TMPDIR:-/tmp}/tavren-ardour-lv2.XXXXXX")
trap 'rm -rf "$work"' EXIT
ardour_prepare "$work"

# host_session MODE ARGS...: one bounded ardour7-lua call of ardour_session.lua, its output kept
# in MODE.log.
host_session() {
  ardour_lua "$CALL_SECONDS" "$work/$1.log" "$lua_script" "$@"
  grep '^host: ' "$work/$1.log" | sed 's/^host: /  /'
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
