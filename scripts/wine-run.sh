#!/usr/bin/env bash
# Runs one Windows console program under Wine, for CTest (the cross build's emulator).
#   scripts/wine-run.sh <prefix folder> <program.exe> [arguments...]
# With TAVREN_WINE_DISPLAY set and no DISPLAY, the program runs with its own X server (xvfb-run):
# programs that make windows need one, console programs do not.
# The prefix is made on first use and then shared by every later run; parallel first uses wait
# for the one that makes it. The program's exit code is this script's exit code.
set -euo pipefail

# Wine wants the prefix as an absolute path.
base=$(realpath -m "$1")
shift
export WINEDEBUG=-all
# No desktop integration, no Mono or Gecko installers: a console prefix is all the tests need.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=wine

# make_prefix FOLDER: a new prefix in FOLDER (its wine server ended again).
make_prefix() {
  local started
  started=$(date +%s)
  WINEPREFIX=$1 wineboot -i >"$1.log" 2>&1
  WINEPREFIX=$1 wineserver -w
  # Debian's Wine does not load the fonts it ships (package fonts-wine); the prefix gets its
  # own copies.
  mkdir -p "$1/drive_c/windows/Fonts"
  cp -L /usr/share/wine/fonts/*.ttf "$1/drive_c/windows/Fonts/"
  echo "wine-run: made the prefix $1 in $(($(date +%s) - started)) s" >&2
}

# ready_prefix FOLDER [COPY]: makes the prefix once, under a lock, for every later run; parallel
# first uses wait for the one that makes it. With COPY, that prefix is made beside it as a copy
# of the same moment, while no wine server runs in it.
ready_prefix() {
  [ -f "$1/.tavren-ready" ] && return 0
  mkdir -p "$1"
  exec 9>"$1.lock"
  flock 9
  if [ ! -f "$1/.tavren-ready" ]; then
    make_prefix "$1"
    if [ -n "${2:-}" ]; then
      rm -rf "$2"
      cp -a "$1" "$2"
      touch "$2/.tavren-ready"
    fi
    touch "$1/.tavren-ready"
  fi
  flock -u 9
  exec 9>&-
}

# A prefix's desktop belongs to the display of the first program that ran in it, so programs
# with windows get a prefix of their own, and its server ends with each run (with its display).
# It starts as a copy of the console prefix: a second wineboot would take as long as the first.
ready_prefix "$base" "$base-display"
prefix=$base
if [ -n "${TAVREN_WINE_DISPLAY:-}" ] && [ -z "${DISPLAY:-}" ]; then
  prefix="$base-display"
  ready_prefix "$prefix" # a build folder whose console prefix is older than this copy
fi
export WINEPREFIX=$prefix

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
