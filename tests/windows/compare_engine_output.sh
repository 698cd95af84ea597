#!/usr/bin/env bash
# The engine's output under Windows must be the Linux build's: both builds of engine_fingerprint
# render the same table of cases and print a hash of every case's input and output. A case whose
# hash differs is written out by both and compared sample by sample, within a tolerance for the
# last-bit rounding of the two C libraries' single-precision functions (below).
#   compare_engine_output.sh <Linux engine_fingerprint> <work folder> <Windows command...>
# The Windows command is the emulator and the .exe. Exit 77 (skipped) without a Linux build.
set -uo pipefail
linux_tool=$1
work=$2
shift 2

if [ ! -x "$linux_tool" ]; then
  echo "no Linux build of engine_fingerprint at $linux_tool (build the release preset first)"
  exit 77
fi
rm -rf "$work"
mkdir -p "$work/linux" "$work/windows"

"$linux_tool" >"$work/linux.txt" || { echo "the Linux render failed"; exit 1; }
(cd "$work/windows" && "$@") | tr -d '\r' >"$work/windows.txt" ||
  { echo "the Windows render failed"; exit 1; }

cases=$(wc -l <"$work/linux.txt")
if cmp -s "$work/linux.txt" "$work/windows.txt"; then
  echo "$cases cases: Windows and Linux output identical, bit for bit"
  exit 0
fi

# A different input means the test signal itself was computed differently: nothing below would
# say anything about the plug-in.
if ! diff <(awk '{print $1, $2}' "$work/linux.txt") <(awk '{print $1, $2}' "$work/windows.txt") \
  >/dev/null; then
  echo "the test signals differ between the two builds:"
  diff <(awk '{print $1, $2}' "$work/linux.txt") <(awk '{print $1, $2}' "$work/windows.txt") |
    head -20
  exit 1
fi

differing=$(diff "$work/linux.txt" "$work/windows.txt" | awk '/^</ {print $2}')
count=$(echo "$differing" | wc -l)
# The engine uses the single-precision tanh, exp, pow, log, sin and tan where it is designed to;
# the two C libraries round their last bit differently, so a case that passes through them may
# differ by a few float steps, and the filters and shifters carry such a step on for a while.
# Anything else (a different mode, a missed dive, a skipped sample) shows as a far larger
# difference, so every differing case must stay within the tolerance.
tolerance=0.001
echo "$((cases - count)) of $cases cases identical bit for bit; $count differ in their last bits:"
"$linux_tool" --dump "$work/linux" >/dev/null || { echo "the Linux dump failed"; exit 1; }
(cd "$work/windows" && "$@" --dump . >/dev/null) || { echo "the Windows dump failed"; exit 1; }
status=0
for name in $differing; do
  paste <(od -An -v -tf4 -w8 "$work/linux/$name.out.f32") \
        <(od -An -v -tf4 -w8 "$work/windows/$name.out.f32") |
    awk -v name="$name" -v tolerance="$tolerance" '
      { d0 = $1 - $3; d1 = $2 - $4; if (d0 < 0) d0 = -d0; if (d1 < 0) d1 = -d1
        d = d0 > d1 ? d0 : d1
        if (d > 0) { if (!first) first = NR; ++frames; if (d > worst) { worst = d; at = NR } } }
      END { printf "  %s: %d frames differ, first at frame %d, largest %.3g at frame %d\n",
                   name, frames, first - 1, worst, at - 1
            if (worst > tolerance) { print "    beyond the tolerance of " tolerance; exit 1 } }' ||
    { status=1; echo "    renders: $work/linux/$name.out.f32 $work/windows/$name.out.f32 (stereo float32)"; }
done
exit $status
