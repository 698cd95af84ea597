#!/usr/bin/env bash
# The plug-in must export VSTPluginMain and main, at the same address, and nothing else.
set -euo pipefail
library=$1
symbols=$(nm -D --defined-only "$library" | awk '{print $3}' | sort | tr '\n' ' ')
if [ "$symbols" != "VSTPluginMain main " ]; then
  echo "exported symbols are: $symbols" >&2
  exit 1
fi
addresses=$(nm -D --defined-only "$library" | awk '{print $1}' | sort -u | wc -l)
if [ "$addresses" -ne 1 ]; then
  echo "VSTPluginMain and main are not the same function" >&2
  exit 1
fi
echo "exports: VSTPluginMain main (same address)"
