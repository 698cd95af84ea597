#!/usr/bin/env bash
# The Windows library must export VSTPluginMain and main, at the same address, nothing else, and
# import only DLLs that every Windows machine has.
#   check_dll_exports.sh <objdump> <TavrenGrind.dll>
set -euo pipefail
objdump=$1
library=$2
table=$("$objdump" -p "$library")

# The name table lists "[   0] VSTPluginMain" after its heading; the address table has one
# "[   0] +base[   1] 1370 Export RVA" line per export.
names=$(echo "$table" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
  grep -E '^\s*\[ *[0-9]+\] ' | awk '{print $NF}' | sort | tr '\n' ' ')
if [ "$names" != "VSTPluginMain main " ]; then
  echo "exported names are: $names" >&2
  exit 1
fi
addresses=$(echo "$table" | sed -n '/Export Address Table/,/^$/p' | awk '/Export RVA/ {print $(NF-2)}' | sort -u | wc -l)
if [ "$addresses" -ne 1 ]; then
  echo "VSTPluginMain and main are not the same function:" >&2
  echo "$table" | sed -n '/Export Address Table/,/^$/p' >&2
  exit 1
fi

# Every import must be a system DLL: no C++ run-time, no thread library, no compiler helpers.
imports=$(echo "$table" | awk '/DLL Name:/ {print tolower($3)}' | sort -u)
for dll in $imports; do
  case "$dll" in
    kernel32.dll | user32.dll | gdi32.dll | shell32.dll | advapi32.dll | ole32.dll | \
    msvcrt.dll | gdiplus.dll | winhttp.dll | wintrust.dll | comdlg32.dll | shlwapi.dll | \
    crypt32.dll | dwmapi.dll | imm32.dll | uxtheme.dll | version.dll) ;;
    *)
      echo "imports a DLL that is not part of Windows: $dll" >&2
      exit 1
      ;;
  esac
done
echo "exports: VSTPluginMain main (same address); imports:" $imports
