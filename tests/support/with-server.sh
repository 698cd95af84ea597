#!/usr/bin/env bash
# Runs one test command beside its own local server program from the Linux build and stops the
# server afterwards. The server writes its ports (one line) to the file named by its second
# argument once it listens; the line reaches the command in the environment variable VARIABLE.
# Without the Linux build there is no server: a listing of the tests still runs, a test run is
# skipped (77).
# usage: with-server.sh VARIABLE SERVER SERVER_ARGUMENT COMMAND...
set -u
variable=$1
server=$2
argument=$3
shift 3
if [ ! -x "$server" ]; then
  case " $* " in
    *" --gtest_list_tests "*) exec "$@" ;;
  esac
  echo "with-server: no $server (build the Linux release build first)" >&2
  exit 77
fi
ports_file=$(mktemp)
rm -f "$ports_file"
"$server" "$argument" "$ports_file" &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -f "$ports_file"' EXIT
for _ in $(seq 1 200); do
  [ -s "$ports_file" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
ports=$(cat "$ports_file" 2>/dev/null || true)
export "$variable=$ports"
"$@"
