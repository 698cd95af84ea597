#!/usr/bin/env bash
# Runs one Windows console program under Wine, for CTest (the cross build's emulator).
#   scripts/wine-run.sh <prefix folder> <program.exe> [arguments...]
# The prefix is made on first use and then shared by every later run; parallel first uses wait
# for the one that makes it. The program's exit code is this script's exit code.
set -euo pipefail

# Wine wants the prefix as an absolute path.
prefix=$(realpath -m "$1")
shift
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
exec "$wine" "$@"
