#!/usr/bin/env bash
# Installs a build: the plug-in, stripped, into the folder hosts scan for the user's plug-ins,
# and the tools, stripped, into PREFIX/bin; with LV2DIR, the LV2 bundle TavrenGrind.lv2 (its
# library stripped) into LV2DIR.
#   install.sh BUILD_FOLDER PREFIX VSTDIR [DEBUG_INFO [LV2DIR]]
# With DEBUG_INFO=1 the plug-in's debug information is kept beside it in VSTDIR/.debug, where a
# debugger finds it through the library's debug link and a host's scan does not look.
set -euo pipefail
build=$1
prefix=$2
vstdir=$3
debug_info=${4:-0}
lv2dir=${5:-}

cmake --install "$build" --component plugin --prefix "$vstdir" --strip >/dev/null
cmake --install "$build" --component tools --prefix "$prefix" --strip >/dev/null
if [ -n "$lv2dir" ]; then
  cmake --install "$build" --component lv2 --prefix "$lv2dir" --strip >/dev/null
fi
plugin="$vstdir/TavrenGrind.so"
if [ "$debug_info" = 1 ]; then
  mkdir -p "$vstdir/.debug"
  objcopy --only-keep-debug "$build/vst_shell/TavrenGrind.so" "$vstdir/.debug/TavrenGrind.so.debug"
  (cd "$vstdir" && objcopy --add-gnu-debuglink=.debug/TavrenGrind.so.debug TavrenGrind.so &&
    chmod 755 TavrenGrind.so)
fi

echo "Installed:"
echo "  $plugin"
[ "$debug_info" = 1 ] && echo "  $vstdir/.debug/TavrenGrind.so.debug"
[ -n "$lv2dir" ] && echo "  $lv2dir/TavrenGrind.lv2/"
for tool in tavrengrind-render tavrengrind-info tavrengrind-snapshot; do
  echo "  $prefix/bin/$tool"
done
