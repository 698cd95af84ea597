#!/usr/bin/env bash
# The plug-in against the chain of four plug-ins it replaces (a bit crusher, a pitch shifter, a
# filter and a wavefolder), in one headless Ardour 7 session, by Ardour's own per-processor
# timing. See bench/README.md.
#
#   ardour_bench.sh PATH/TavrenGrind.so [SECONDS]
#
# Prints each plug-in's time per process cycle and the plug-in's share of the chain's time.
# Needs Debian's ardour, calf-plugins and swh-lv2.
set -euo pipefail

here=$(dirname "$(realpath "$0")")
# shellcheck source=SCRIPTDIR/../tests/support/ardour.sh
. "$here/../tests/support/ardour.sh"
CALL_SECONDS=300

if [ $# -lt 1 ] || [ ! -f "$1" ]; then
  echo "usage: $0 PATH/TavrenGrind.so [SECONDS]" >&2
  exit 1
fi
plugin=$(realpath "$1")
seconds=${2:-20}
for need in ardour7-lua "$ARDOUR_SCANNER" /usr/lib/lv2/calf.lv2 /usr/lib/lv2/foldover-swh.lv2; do
  if ! command -v "$need" >/dev/null && [ ! -e "$need" ]; then
    echo "missing $need: install Debian's ardour, calf-plugins and swh-lv2" >&2
    exit 1
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tavren-ardour-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
ardour_prepare "$work"
LXVST_PATH=$(dirname "$plugin")
export LXVST_PATH

ardour_scan "$CALL_SECONDS" "$plugin" "$work/scan.log"
ardour_lua "$CALL_SECONDS" "$work/bench.log" "$here/ardour_bench.lua" "$work/session" "$seconds"
grep '^bench: ' "$work/bench.log" | sed 's/^bench: //'

# The mean and the minimum of the plug-in against the sums of the four others.
grep '^bench: timing ' "$work/bench.log" | awk '
  $3 == "TavrenGrind" { minOwn = $5; meanOwn = $9; next }
  { minChain += $5; meanChain += $9 }
  END {
    if (meanChain <= 0 || minChain <= 0) { print "no timing for the chain"; exit 1 }
    printf "TavrenGrind / chain of four: mean %.2f us / %.2f us = %.2f, minimum %d us / %d us = %.2f\n",
      meanOwn, meanChain, meanOwn / meanChain, minOwn, minChain, minOwn / minChain
  }'
