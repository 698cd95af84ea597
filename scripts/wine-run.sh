#!/usr/bin/env bash
# Runs one Windows console program under Wine, for CTest (the cross build's emulator).
#   scripts/wine-run.sh <prefix folder> <program.exe> [arguments...]
# With TAVREN_WINE_DISPLAY set and no DISPLAY, the program runs on the display of the run's
# windowed Wine server (scripts/wine-server.sh start-display) or, without one, with its own X
# server (xvfb-run): programs that make windows need one, console programs do not.
# The prefix is made on first use (scripts/wine-server.sh) and then shared by every later run.
# The program's exit code is this script's exit code.
set -euo pipefail

# Wine wants the prefix as an absolute path.
prefix=$(realpath -m "$1")
shift
# A prefix's desktop belongs to the display of the first program that ran in it, so programs
# with windows get a prefix of their own. Its server lives as long as its display: the run's, or
# the program's own, which ends with the program.
own_display=
if [ -n "${TAVREN_WINE_DISPLAY:-}" ] && [ -z "${DISPLAY:-}" ]; then
  prefix="$prefix-display"
  if [ -f "$prefix.x" ] && kill -0 "$(cat "$prefix.x.pid" 2>/dev/null)" 2>/dev/null; then
    export DISPLAY=$(cat "$prefix.x")
  else
    own_display=1
  fi
fi
export WINEPREFIX=$prefix
export WINEDEBUG=-all
# No desktop integration, no Mono or Gecko installers: a console prefix is all the tests need.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=wine

[ -f "$prefix/.tavren-ready" ] || bash "$(dirname "$0")/wine-server.sh" make "$prefix"

# Test listings are parsed line by line; the Windows run-time ends its lines with CR LF.
for argument in "$@"; do
  if [ "$argument" = "--gtest_list_tests" ]; then
    "$wine" "$@" | tr -d '\r'
    exit "${PIPESTATUS[0]}"
  fi
done
if [ -n "$own_display" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" \
    sh -c '"$0" "$@"; status=$?; wineserver -k; exit $status' "$wine" "$@"
fi
exec "$wine" "$@"
