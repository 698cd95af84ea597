#!/usr/bin/env bash
# What `make demo` shows: the plug-in as a host sees it, then the built-in loop through four
# factory programs, each with one dive late in the loop.
#   demo.sh TOOLS_FOLDER OUTPUT_FOLDER
set -euo pipefail
tools=$1
out=$2
programs="0 5 13 22"

"$tools/tavrengrind-info"
echo
mkdir -p "$out"
for p in $programs; do
  "$tools/tavrengrind-render" --program "$p" --dive-at 8.276 -o "$out/"
done
echo "The demo files are in $(cd "$out" && pwd):"
ls -1 "$out"/*.wav | sed 's/^/  /'
