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

ARDOUR_LIB=/usr/lib/ardour7
SCANNER=$ARDOUR_LIB/ardour-vst-scanner
CALL_SECONDS=300

if [ $# -lt 1 ] || [ ! -f "$1" ]; then
  echo "usage: $0 PATH/TavrenGrind.so [SECONDS]" >&2
  exit 1
fi
plugin=$(realpath "$1")
seconds=${2:-20}
here=$(dirname "$(realpath "$0")")
for need in ardour7-lua "$SCANNER" /usr/lib/lv2/calf.lv2 /usr/lib/lv2/foldover-swh.lv2; do
  if ! command -v "$need" >/dev/null && [ ! -e "$need" ]; then
    echo "missing $need: install Debian's ardour, calf-plugins and swh-lv2" >&2
    exit 1
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tavren-ardour-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Ardour's configuration, scan cache and other per-user files go into the temporary folder.
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
export XDG_DATA_HOME=$work/data
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
LXVST_PATH=$(dirname "$plugin")
export LXVST_PATH

# Ardour 7.3's AVX-512 mixing routines write past the end of its export buffer for some buffer
# alignments. Where the processor has AVX-512, Ardour is handed the flags it would detect (flush
# to zero, denormals are zero, SSE, SSE2, AVX, FMA) without the AVX-512 bit, so it mixes with AVX.
if grep -qw avx512f /proc/cpuinfo; then
  export ARDOUR_FPU_FLAGS=95
fi

# Ardour lists only plug-ins from its scan cache, and trusts an entry only when the plug-in file
# is older than it in whole seconds.
built=$(stat -c %Y "$plugin")
while [ "$(date +%s)" -le "$built" ]; do sleep 1; done
timeout "$CALL_SECONDS" env LD_LIBRARY_PATH=$ARDOUR_LIB${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} \
  "$SCANNER" -f "$plugin" >"$work/scan.log" 2>&1 || true
grep -q "Found Plugin: .* TavrenGrind" "$work/scan.log" || {
  cat "$work/scan.log" >&2
  echo "the scanner did not find the plug-in" >&2
  exit 1
}

timeout "$CALL_SECONDS" ardour7-lua "$here/ardour_bench.lua" "$work/session" "$seconds" \
  >"$work/bench.log" 2>&1 || {
  cat "$work/bench.log" >&2
  exit 1
}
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
