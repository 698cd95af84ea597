#!/usr/bin/env bash
# Runs one test command beside its own relay (the Linux build's relay_log_server) and stops it
# afterwards; its port is in TAVREN_RELAY_SERVER. Without the Linux build the command runs
# alone, and the tests that need the relay fail.
# usage: with-relay-server.sh SERVER COMMAND...
set -u
server=$1
shift
if [ ! -x "$server" ]; then
  exec "$@"
fi
ports_file=$(mktemp)
rm -f "$ports_file"
"$server" - "$ports_file" &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -f "$ports_file"' EXIT
for _ in $(seq 1 200); do
  [ -s "$ports_file" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
TAVREN_RELAY_SERVER=$(cat "$ports_file" 2>/dev/null || true)
export TAVREN_RELAY_SERVER
"$@"
