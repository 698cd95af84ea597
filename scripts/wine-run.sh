#!/usr/bin/env bash
# Runs one Windows console program under Wine, for CTest (the cross build's emulator).
#   scripts/wine-run.sh <prefix folder> <program.exe> [arguments...]
# With TAVREN_WINE_DISPLAY set and no DISPLAY, the program runs with its own X server (xvfb-run):
# programs that make windows need one, console programs do not.
# The prefix is made on first use and then shared by every later run; parallel first uses wait
# for the one that makes it. The program's exit code is this script's exit code.
set -euo pipefail

# Wine wants the prefix as an absolute path.
prefix=$(realpath -m "$1")
shift
# A prefix's desktop belongs to the display of the first program that ran in it, so programs
# with windows get a prefix of their own, and its server ends with each run (with its display).
if [ -n "${TAVREN_WINE_DISPLAY:-}" ] && [ -z "${DISPLAY:-}" ]; then
  prefix="$prefix-display"
fi
export WINEPREFIX=$prefix
export WINEDEBUG=-all
# No desktop integration, no Mono or Gecko installers: a console prefix is all the tests need.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=wine

if [ ! -f "$prefix/.tavren-ready" ]; then
  mkdir -p "$prefix"
  exec 9>"$prefix.lock"
  flock 9
  if [ ! -f "$prefix/.tavren-ready" ]; then
    started=$(date +%s)
    wineboot -i >"$prefix.log" 2>&1
    wineserver -w
    # Debian's Wine does not load the fonts it ships (package fonts-wine); the prefix gets its
    # own copies.
    fonts="$prefix/drive_c/windows/Fonts"
    mkdir -p "$fonts"
    cp -L /usr/share/wine/fonts/*.ttf "$fonts/"
    touch "$prefix/.tavren-ready"
    echo "wine-run: made the prefix $prefix in $(($(date +%s) - started)) s" >&2
  fi
  flock -u 9
  exec 9>&-
fi

# Test listings are parsed line by line; the Windows run-time ends its lines with CR LF.
for argument in "$@"; do
  if [ "$argument" = "--gtest_list_tests" ]; then
    "$wine" "$@" | tr -d '\r'
    exit "${PIPESTATUS[0]}"
  fi
done
if [ -n "${TAVREN_WINE_DISPLAY:-}" ] && [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" \
    sh -c '"$0" "$@"; status=$?; wineserver -k; exit $status' "$wine" "$@"
fi
exec "$wine" "$@"
