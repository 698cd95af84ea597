#!/usr/bin/env bash
# Runs one test command beside its own local release servers (the Linux build's
# release_test_server) and stops them afterwards; their ports are in TAVREN_RELEASE_SERVER.
# Without the Linux build there are no servers: a test run is skipped (77), a listing of the
# tests still runs.
# usage: with-release-server.sh SERVER CERTIFICATES COMMAND...
set -u
server=$1
certificates=$2
shift 2
if [ ! -x "$server" ]; then
  case " $* " in
    *" --gtest_list_tests "*) exec "$@" ;;
  esac
  echo "with-release-server: no $server (build the Linux release build first)" >&2
  exit 77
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
