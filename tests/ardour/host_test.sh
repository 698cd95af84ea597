#!/usr/bin/env bash
# A real host recognises the plug-in: Ardour 7, headless, scans the built TavrenGrind.so, lists
# its parameters and its 30 programs by name, exports audio through it before and after a
# parameter change, saves a session with a changed parameter and a factory program, and restores
# both from the plug-in's chunk when the session is loaded again, the exported level included,
# over a few cycles of change, save, close and reload.
#
#   host_test.sh PATH/TavrenGrind.so
#
# Exit status 0 when every check passed, 77 when Ardour is not installed, 1 otherwise.
set -uo pipefail

here=$(dirname "$(realpath "$0")")
# shellcheck source=SCRIPTDIR/../support/ardour.sh
. "$here/../support/ardour.sh"
# A normal call takes about two seconds; the margin is for a loaded machine.
CALL_SECONDS=90
# 'TvGr' as the decimal ID Ardour writes into its scan cache.
UNIQUE_ID=1417037682

if [ ! -d "$ARDOUR_LIB" ] || [ ! -x "$ARDOUR_SCANNER" ] || ! command -v ardour7-lua >/dev/null; then
  echo "Ardour is not installed; skipping the host test"
  exit 77
fi

if [ $# -ne 1 ] || [ ! -f "$1" ]; then
  echo "usage: $0 PATH/TavrenGrind.so" >&2
  exit 1
fi
plugin=$(realpath "$1")
lua_script=$here/host_session.lua

work=$(mktemp -d "${TMPDIR:-/tmp}/tavren-ardour.XXXXXX")
trap 'rm -rf "$work"' EXIT

ardour_prepare "$work"
# The session finds the plug-in where it was built.
LXVST_PATH=$(dirname "$plugin")
export LXVST_PATH

# host_session STEP ARGS...: one bounded ardour7-lua call of host_session.lua, its output kept
# in STEP.log.
host_session() {
  local step=$1
  shift
  ardour_lua "$CALL_SECONDS" "$work/$step.log" "$lua_script" "$@"
  grep '^host: ' "$work/$step.log" | sed 's/^host: /  /'
}

# last_level STEP: the level of the step's last export, as host_session.lua printed it.
last_level() {
  grep '^host: level ' "$work/$1.log" | tail -n 1 | awk '{print "dB:" $3}'
}

# saved_chunk SESSION_FILE: the plug-in's chunk text as Ardour stored it (base64 in <chunk>),
# or nothing when the file holds none.
saved_chunk() {
  grep -o '<chunk[^>]*>[^<]*</chunk>' "$1" | sed 's/<[^>]*>//g' | base64 -d 2>/dev/null
}

started=$SECONDS
echo "host $(ardour7-lua --version 2>/dev/null | head -n 1), plug-in $plugin"

# 1. The scan, and the cache entry it leaves.
echo "scan:"
ardour_scan "$CALL_SECONDS" "$plugin" "$work/scan.log"
cache=$(grep -rlF "binary=\"$plugin\"" "$XDG_CACHE_HOME" 2>/dev/null | head -n 1)
[ -n "$cache" ] || fail "the scanner wrote no cache entry for $plugin"
for attribute in "id=\"$UNIQUE_ID\"" 'name="TavrenGrind"' 'creator="Tavren Audio LLC"' \
  'category="Effect"' 'n_inputs="2"' 'n_outputs="2"' 'can_process_replace="1"'; do
  grep -q "$attribute" "$cache" || fail "the scan cache lacks $attribute: $(cat "$cache")"
done
echo "  found, cached as id 'TvGr' ($UNIQUE_ID), TavrenGrind by Tavren Audio LLC, 2 in, 2 out"

# 2. A new session with the plug-in on a track, factory program 4 selected, Drive set to 0.25.
session=$work/session
echo "create session:"
host_session create create "$session"
chunk=$(saved_chunk "$session/host.ardour")
# The program number, then 26 values of 9 characters, each followed by a comma.
[[ $chunk =~ ^TAVRENGRIND_V1:4:0\.250000,([01]\.[0-9]{6},){25}$ ]] ||
  fail "the saved chunk is not program 4 with Drive 0.250000 and 26 values: $chunk"
echo "  saved chunk: $chunk"
level=$(last_level create)
[ -n "$level" ] || fail "the create step printed no export level"

# 3. Loading the session again restores the state from the chunk, and the plug-in hands the same
#    chunk back when the session is saved once more.
echo "reload session:"
host_session reload reload "$session" "$chunk" reloaded "$level"
again=$(saved_chunk "$session/reloaded.ardour")
[ "$again" = "$chunk" ] || fail "the chunk saved after the reload differs: $again"
echo "  the chunk saved after the reload is the same text, program 4 included, at the same level"

# 4. Ardour also keeps its own copy of each parameter value in the session file, and the program
#    number as an attribute of the chunk, which it selects with effSetProgram before it hands the
#    chunk over. Without both only the plug-in's chunk is left to restore the state, so this
#    reload shows that the chunk alone does.
echo "reload a session without Ardour's copy of the values and the program:"
chunk_only=$work/chunk-only
cp -r "$session" "$chunk_only"
rm -f "$chunk_only/reloaded.ardour"
sed -i -e '/<Controllable name="[^"]*" id="[^"]*" flags="[^"]*" value="[^"]*" parameter="[0-9]*"\/>/d' \
  -e 's/<chunk program="[0-9]*">/<chunk>/' "$chunk_only/host.ardour"
if grep -qE 'parameter="[0-9]+"/>|<chunk program=' "$chunk_only/host.ardour"; then
  fail "Ardour's copy of the state is still in the session file"
fi
host_session chunk-only reload "$chunk_only" "$chunk" reloaded
[ "$(saved_chunk "$chunk_only/reloaded.ardour")" = "$chunk" ] ||
  fail "the chunk saved after the chunk-only reload differs: $(saved_chunk "$chunk_only/reloaded.ardour")"
echo "  restored from the chunk alone, program 4 included"

# 5. Cycles of load, check, change Output, export, save and close, each checked by the next load
#    (and the last by a final reload): state and level come back every time.
output_at() { # the value of Output (the 25th value) in a chunk text
  echo "$1" | sed 's/^TAVRENGRIND_V1:[0-9]*://' | cut -d, -f25
}
for output in 0.500000 0.300000 0.450000; do
  echo "cycle to Output $output:"
  host_session "cycle-$output" cycle "$session" "$chunk" "$level" "$output"
  chunk=$(saved_chunk "$session/host.ardour")
  level=$(last_level "cycle-$output")
  [ "$(output_at "$chunk")" = "$output" ] ||
    fail "the chunk saved in the cycle holds Output $(output_at "$chunk"), expected $output: $chunk"
done
echo "final reload:"
host_session final reload "$session" "$chunk" final "$level"
[ "$(saved_chunk "$session/final.ardour")" = "$chunk" ] ||
  fail "the chunk saved after the final reload differs: $(saved_chunk "$session/final.ardour")"

echo "passed in $((SECONDS - started)) s"
