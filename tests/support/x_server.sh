#!/bin/sh
# The X server the window tests share: `start FILE [SCREEN]` starts an Xvfb on a free display and
# writes its name (":N") to FILE once it accepts connections; `stop FILE` ends it. The screen
# holds four places of 1600 x 1000 pixels, one for each test process running at a time (the Wine
# suite's display asks for a screen of its own size).
set -eu
command=$1
file=$2
screen=${3:-3200x2000x24}
case "$command" in
start)
    rm -f "$file" "$file.pid"
    fifo="$file.fifo"
    rm -f "$fifo"
    mkfifo "$fifo"
    # Without -noreset the server resets whenever its last client leaves, and refuses new ones
    # for that moment. Its chatter stays out of the test's output.
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$fifo" \
        </dev/null >/dev/null 2>&1 &
    echo $! >"$file.pid"
    # Xvfb writes the display number it took once it accepts connections.
    number=$(timeout 20 head -n 1 "$fifo" || true)
    rm -f "$fifo"
    if [ -z "$number" ]; then
        echo "Xvfb did not report a display" >&2
        exit 1
    fi
    echo ":$number" >"$file"
    ;;
stop)
    if [ -f "$file.pid" ]; then
        kill "$(cat "$file.pid")" 2>/dev/null || true
    fi
    rm -f "$file" "$file.pid" "$file".place*
    ;;
*)
    echo "usage: x_server.sh start FILE [SCREEN] | stop FILE" >&2
    exit 2
    ;;
esac
