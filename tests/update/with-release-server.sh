#!/usr/bin/env bash
# Runs one test command beside its own local release servers (the Linux build's
# release_test_server) and stops them afterwards; their ports are in TAVREN_RELEASE_SERVER.
# Without the Linux build the command runs alone, and the tests that need the servers fail.
# usage: with-release-server.sh SERVER CERTIFICATES COMMAND...
set -u
server=$1
certificates=$2
shift 2
if [ ! -x "$server" ]; then
  exec "$@"
fi
ports_file=$(mktemp)
rm -f "$ports_file"
"$server" "$certificates" "$ports_file" &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -f "$ports_file"' EXIT
for _ in $(seq 1 200); do
  [ -s "$ports_file" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
TAVREN_RELEASE_SERVER=$(cat "$ports_file" 2>/dev/null || true)
export TAVREN_RELEASE_SERVER
"$@"
