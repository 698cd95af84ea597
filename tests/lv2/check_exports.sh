#!/usr/bin/env bash
# The LV2 library must export lv2_descriptor and nothing else.
set -euo pipefail
library=$1
symbols=$(nm -D --defined-only "$library" | awk '{print $3}' | sort | tr '\n' ' ')
if [ "$symbols" != "lv2_descriptor " ]; then
  echo "exported symbols are: $symbols" >&2
  exit 1
fi
echo "exports: lv2_descriptor"
