#!/usr/bin/env bash
# An LV2 library must export its one entry point and nothing else: lv2_descriptor for the
# plug-in's library, lv2ui_descriptor for the UI's.
set -euo pipefail
library=$1
expected=${2:-lv2_descriptor}
symbols=$(nm -D --defined-only "$library" | awk '{print $3}' | sort | tr '\n' ' ')
if [ "$symbols" != "$expected " ]; then
  echo "exported symbols are: $symbols" >&2
  exit 1
fi
echo "exports: $expected"
