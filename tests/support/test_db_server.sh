#!/usr/bin/env bash
# The test database server of one ctest run. Each run of the suite gets a private MariaDB server
# (scripts/dbserver.sh) in a folder of its own, BASE/run-<pid of that ctest>, so two runs in one
# build folder never start, wipe or stop each other's server:
#
#   test_db_server.sh start BASE        the "db" fixture's set-up: the run's server, new and empty
#   test_db_server.sh stop BASE         its clean-up: the run's server stopped and its folder removed
#   test_db_server.sh run BASE CMD...   runs a test program with CORVANEX_DB_SOCKET naming the
#                                       run's server
#
# ctest starts each of these itself, so the parent process is the ctest of the run. A run that
# ends without its clean-up (interrupted, killed) still has its server stopped: start leaves a
# watcher that stops it when that ctest is gone, and every start removes the folders of runs whose
# ctest is gone. A run folder records which ctest made it (its pid and start time), so a pid that
# the system gave to another process later does not keep a stale folder alive.
set -euo pipefail

usage() {
  echo "usage: test_db_server.sh start|stop BASE | run BASE COMMAND..." >&2
  exit 2
}

command=${1:-}
base=${2:-}
[[ -n $command && -n $base ]] || usage
shift 2
readonly SERVER=$(cd "$(dirname -- "${BASH_SOURCE[0]}")/../.." && pwd)/scripts/dbserver.sh
readonly RUN=$PPID
readonly DIR=$base/run-$RUN

# The start time of process $1 (clock ticks after boot), empty when there is none.
started() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  stat=${stat##*) }
  # Field 22 of the line; 20 of what follows the command's closing parenthesis.
  awk '{ print $20 }' <<<"$stat"
}

# Stops and removes the servers of runs that are over.
sweep() {
  local folder pid owner
  for folder in "$base"/run-*; do
    [[ -d $folder ]] || continue
    pid=${folder##*/run-}
    [[ $pid =~ ^[0-9]+$ ]] || continue
    owner=$(cat "$folder/ctest" 2>/dev/null || true)
    if [[ -z $(started "$pid") ]] || [[ -n $owner && $owner != "$(started "$pid")" ]]; then
      "$SERVER" stop "$folder" --remove >/dev/null 2>&1 || true
    fi
  done
}

case $command in
  start)
    mkdir -p -- "$base"
    sweep
    # The watcher is there before the server: a run killed while its server starts leaves none
    # behind. It holds none of ctest's pipes, which ctest waits to see closed.
    setsid bash -c 'tail --pid="$1" -f /dev/null; "$2" stop "$3" --remove' watcher "$RUN" "$SERVER" "$DIR" \
      </dev/null >/dev/null 2>&1 &
    "$SERVER" start "$DIR" --fresh
    started "$RUN" >"$DIR/ctest"
    ;;
  stop) "$SERVER" stop "$DIR" --remove ;;
  run)
    (($# > 0)) || usage
    export CORVANEX_DB_SOCKET=$DIR/mysql.sock
    exec "$@"
    ;;
  *) usage ;;
esac
