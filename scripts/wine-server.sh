#!/usr/bin/env bash
# The Wine prefix of the Windows test programs and the server that keeps it running.
#   scripts/wine-server.sh make <prefix folder>    makes the prefix if it is not there yet
#   scripts/wine-server.sh start <prefix folder>   ... and starts its server for a whole run
#   scripts/wine-server.sh stop <prefix folder>    ends that server and waits for its end
#   scripts/wine-server.sh start-display|stop-display <prefix folder>
#       the same for the prefix of the programs that make windows (<prefix>-display), with an X
#       server of its own (Xvfb) for the whole run; its display (":N") is in <prefix>-display.x
# A server that Wine starts by itself ends shortly after its last program has ended; a program
# that starts just then connects to a server on its way out and loses it ("wine client error:
# recvmsg: Connection reset by peer"). A loaded machine makes that moment likely. CTest's run
# therefore starts one server that stays (wineserver -p) and ends it once the last test is done;
# the system programs of the prefix (services.exe and its kin) stay up with it, so each test
# program skips their start too.
set -euo pipefail

command=$1
# Wine wants the prefix as an absolute path.
prefix=$(realpath -m "$2")
case "$command" in
*-display) prefix="$prefix-display" ;;
esac
export WINEPREFIX=$prefix
export WINEDEBUG=-all
# No desktop integration, no Mono or Gecko installers: a console prefix is all the tests need.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=wine

# The prefix is made on first use and then shared by every later run; parallel first uses wait
# for the one that makes it.
make_prefix() {
  [ -f "$prefix/.tavren-ready" ] && return 0
  mkdir -p "$prefix"
  exec 9>"$prefix.lock"
  flock 9
  if [ ! -f "$prefix/.tavren-ready" ]; then
    local started
    started=$(date +%s)
    wineboot -i >"$prefix.log" 2>&1
    # The tests' X servers run no window manager. Wine hands its top-level windows to one by
    # default and then waits up to a second at every map and unmap for an answer that never
    # comes; windows it keeps to itself are placed and shown at once.
    "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >>"$prefix.log" 2>&1
    wineserver -w
    # Debian's Wine does not load the fonts it ships (package fonts-wine); the prefix gets its
    # own copies.
    local fonts="$prefix/drive_c/windows/Fonts"
    mkdir -p "$fonts"
    cp -L /usr/share/wine/fonts/*.ttf "$fonts/"
    touch "$prefix/.tavren-ready"
    echo "wine-server: made the prefix $prefix in $(($(date +%s) - started)) s" >&2
  fi
  flock -u 9
  exec 9>&-
}

case "$command" in
make)
  make_prefix
  ;;
start)
  make_prefix
  # Whatever the server and the system programs inherit stays open as long as they run: none
  # of it may be CTest's output pipe, or this step would not end before the server does.
  wineserver -k 2>/dev/null || true
  wineserver -w
  wineserver -p </dev/null >/dev/null 2>&1
  # The system programs start with the first program; a program that does nothing starts them
  # here, with nothing of CTest's inherited.
  "$wine" cmd.exe /c exit </dev/null >/dev/null 2>&1
  echo "wine-server: the server of $prefix runs until the end of the run"
  ;;
start-display)
  make_prefix
  wineserver -k 2>/dev/null || true
  wineserver -w
  # A prefix's desktop belongs to the display of the first program that ran in it: the display
  # stays for as long as the server does.
  sh "$(dirname "$0")/../tests/support/x_server.sh" start "$prefix.x" 1280x800x24
  DISPLAY=$(cat "$prefix.x")
  export DISPLAY
  wineserver -p </dev/null >/dev/null 2>&1
  "$wine" cmd.exe /c exit </dev/null >/dev/null 2>&1
  echo "wine-server: the server of $prefix runs on the display $DISPLAY until the end of the run"
  ;;
stop | stop-display)
  # A server that is not running (the prefix was never made, or a run ended it) is no fault.
  if [ -f "$prefix/.tavren-ready" ]; then
    wineserver -k 2>/dev/null || true
    wineserver -w
  fi
  sh "$(dirname "$0")/../tests/support/x_server.sh" stop "$prefix.x"
  ;;
*)
  echo "usage: wine-server.sh make|start|stop|start-display|stop-display PREFIX" >&2
  exit 2
  ;;
esac
