#!/usr/bin/env bash
# The program's own MariaDB server, private to one folder:
#
#   dbserver.sh start  [DIR] [--fresh]    start it (creating the data and the database on first start)
#   dbserver.sh stop   [DIR] [--remove]   shut it down cleanly (and delete DIR afterwards)
#   dbserver.sh status [DIR]              print "running" (exit 0) or "stopped" (exit 3)
#
# DIR defaults to $CORVANEX_ROOT/mysql (~/Corvanex/mysql). It holds the data folder DIR/data, the
# Unix socket DIR/mysql.sock, the pid file, the error log and the client option file client.cnf
# (mode 600; the script connects through it so the password never shows on a command line).
# DIR itself is mode 700: only its owner reaches the socket.
# The server listens on the socket only, unless CORVANEX_DB_PORT is set: then also on
# 127.0.0.1:$CORVANEX_DB_PORT. Table names are stored in lower case (lower_case_table_names=1)
# because the program's SQL writes them in any case; text is utf8mb4 with a case-insensitive
# collation.
#
# On first start the database (corvanexdb, or $CORVANEX_DB_NAME) is created and the files listed
# in db/load-order.txt (the schema, then the installation data) are loaded into it. root's password
# is the one of the program's fixed connection settings.
set -euo pipefail

readonly ROOT_PASSWORD=302219
readonly WAIT_SECONDS=30

die() {
  echo "dbserver.sh: $*" >&2
  exit 1
}

usage() {
  echo "usage: dbserver.sh start|stop|status [DIR] [--fresh] [--remove]" >&2
  exit 2
}

SCRIPT_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The database files: db/ beside the script where it is installed (<prefix>/share/vondrel), or
# scripts/../db in the source tree.
SCHEMA_DIR=$SCRIPT_DIR/db
[[ -d $SCHEMA_DIR ]] || SCHEMA_DIR=$(cd "$SCRIPT_DIR/.." && pwd)/db
[[ -d $SCHEMA_DIR ]] || die "no db folder beside the script ($SCRIPT_DIR/db) nor above it ($SCHEMA_DIR)"

command=${1:-}
[[ -n $command ]] || usage
shift
dir=""
fresh=0
remove=0
for arg in "$@"; do
  case $arg in
    --fresh) fresh=1 ;;
    --remove) remove=1 ;;
    -*) usage ;;
    *)
      [[ -z $dir ]] || usage
      dir=$arg
      ;;
  esac
done
dir=${dir:-${CORVANEX_ROOT:-$HOME/Corvanex}/mysql}
dir=$(realpath -m -- "$dir")

readonly DATA=$dir/data
readonly SOCKET=$dir/mysql.sock
readonly PIDFILE=$dir/mariadb.pid
readonly ERRLOG=$dir/mariadb.err
readonly CLIENTCNF=$dir/client.cnf
readonly DBNAME=${CORVANEX_DB_NAME:-corvanexdb}

# Prints the server's pid when the server of this folder runs.
server_pid() {
  [[ -r $PIDFILE ]] || return 1
  local pid
  pid=$(<"$PIDFILE")
  [[ $pid =~ ^[0-9]+$ ]] || return 1
  # The pid must still be this folder's server, not a process that reused the number.
  local cmdline
  cmdline=$(tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null) || return 1
  grep -qxF -- "--datadir=$DATA" <<<"$cmdline" || return 1
  echo "$pid"
}

# True while the process exists and is not a zombie.
alive() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [[ ${stat:0:1} != Z ]]
}

log_tail() {
  if [[ -r $ERRLOG ]]; then
    echo "--- last lines of $ERRLOG:" >&2
    tail -n 15 "$ERRLOG" >&2
  fi
}

# Deletes DIR, but only when it is empty or looks like one of our server folders.
remove_dir() {
  [[ -e $dir ]] || return 0
  case $dir in
    / | "$(realpath -m -- "$HOME")") die "refusing to delete $dir" ;;
  esac
  if [[ -n $(ls -A -- "$dir") && ! -d $DATA && ! -e $CLIENTCNF && ! -e $ERRLOG ]]; then
    die "refusing to delete $dir: it is not a database folder of this program"
  fi
  rm -rf -- "$dir"
}

write_client_options() {
  (
    umask 077
    cat >"$CLIENTCNF" <<EOF
[client]
user=root
password=$ROOT_PASSWORD
socket=$SOCKET
default-character-set=utf8mb4
EOF
  )
}

client() {
  mariadb --defaults-file="$CLIENTCNF" "$@"
}

init_data() {
  rm -rf -- "$DATA"
  mkdir -p "$DATA"
  local user_opt=()
  [[ $(id -u) -ne 0 ]] || user_opt=(--user=root)
  if ! mariadb-install-db --no-defaults --datadir="$DATA" "${user_opt[@]}" \
    --auth-root-authentication-method=normal --skip-test-db --skip-name-resolve \
    --lower-case-table-names=1 >"$dir/install.log" 2>&1; then
    tail -n 15 "$dir/install.log" >&2
    rm -rf -- "$DATA"
    die "could not create the data folder $DATA"
  fi
  rm -f -- "$dir/install.log"
}

launch() {
  local args=(
    --no-defaults
    --datadir="$DATA"
    --socket="$SOCKET"
    --pid-file="$PIDFILE"
    --log-error="$ERRLOG"
    --lower-case-table-names=1
    --character-set-server=utf8mb4
    --collation-server=utf8mb4_general_ci
    --skip-name-resolve
    --innodb-buffer-pool-size=64M
  )
  [[ $(id -u) -ne 0 ]] || args+=(--user=root)
  if [[ -n ${CORVANEX_DB_PORT:-} ]]; then
    [[ $CORVANEX_DB_PORT =~ ^[0-9]+$ ]] || die "CORVANEX_DB_PORT is not a port number: $CORVANEX_DB_PORT"
    args+=(--port="$CORVANEX_DB_PORT" --bind-address=127.0.0.1)
  else
    args+=(--skip-networking)
  fi
  rm -f -- "$PIDFILE"
  # Own session, no terminal and no inherited output: the caller (a shell, ctest) neither waits
  # for the server nor hands it its signals.
  setsid mariadbd "${args[@]}" </dev/null >>"$ERRLOG" 2>&1 &
  local pid=$!
  local tries=$((WAIT_SECONDS * 10))
  # mariadb-admin ping succeeds as soon as the server answers, even when it refuses the login.
  until mariadb-admin --no-defaults --socket="$SOCKET" --connect-timeout=1 ping >/dev/null 2>&1; do
    if ! alive "$pid"; then
      log_tail
      die "the server stopped while starting"
    fi
    ((--tries > 0)) || {
      log_tail
      kill -TERM "$pid" 2>/dev/null || true
      die "the server did not answer within $WAIT_SECONDS s"
    }
    sleep 0.1
  done
}

# A new data folder has a root without password; give root (socket and loopback accounts) the
# password of the program's fixed settings and drop root accounts of other hosts.
secure_root() {
  write_client_options
  client -e "SELECT 1" >/dev/null 2>&1 && return 0
  local others
  others=$(mariadb --no-defaults --socket="$SOCKET" -uroot -N -B \
    -e "SELECT host FROM mysql.user WHERE user = 'root' AND host NOT IN ('localhost', '127.0.0.1', '::1')") ||
    die "cannot log in as root to set its password"
  {
    local host
    while IFS= read -r host; do
      if [[ -n $host ]]; then
        printf "DROP USER IF EXISTS 'root'@'%s';\n" "${host//\'/\'\'}"
      fi
    done <<<"$others"
    for host in localhost 127.0.0.1 ::1; do
      printf "ALTER USER IF EXISTS 'root'@'%s' IDENTIFIED BY '%s';\n" "$host" "$ROOT_PASSWORD"
    done
  } | mariadb --no-defaults --socket="$SOCKET" -uroot || die "cannot set root's password"
}

# Creates the database and loads the schema and the installation data, once per database name.
# The marker file is written last, so an interrupted load starts over at the next start.
create_database() {
  local marker=$dir/.loaded-$DBNAME
  if [[ -e $marker ]]; then
    local present
    present=$(client -N -B -e "SELECT COUNT(*) FROM information_schema.schemata WHERE schema_name = '$DBNAME'") ||
      die "cannot query the server"
    [[ $present == 0 ]] || return 0
    rm -f -- "$marker"
  fi
  local file
  client -e "DROP DATABASE IF EXISTS \`$DBNAME\`;
             CREATE DATABASE \`$DBNAME\` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;" ||
    die "cannot create database $DBNAME"
  while IFS= read -r file || [[ -n $file ]]; do
    file=${file%%#*}
    file=${file//[[:space:]]/}
    [[ -n $file ]] || continue
    [[ -r $SCHEMA_DIR/$file ]] || die "missing $SCHEMA_DIR/$file (listed in load-order.txt)"
    client --database="$DBNAME" <"$SCHEMA_DIR/$file" || die "loading $file into $DBNAME failed"
  done <"$SCHEMA_DIR/load-order.txt"
  touch "$marker"
}

start() {
  [[ $DBNAME =~ ^[A-Za-z0-9_]+$ ]] || die "invalid database name: $DBNAME"
  # Unix socket paths are limited to 107 bytes.
  ((${#SOCKET} <= 107)) || die "the socket path is too long (${#SOCKET} bytes): $SOCKET"
  if ((fresh)); then
    stop_server
    remove_dir
  fi
  # The socket lets anyone who reaches it log in as root with the fixed password: the folder that
  # holds it (and the data) is its owner's alone. A folder made by an older version is tightened
  # here too, also under a server that already runs.
  mkdir -p -- "$dir"
  chmod 700 -- "$dir" || die "cannot make $dir private"
  if ! server_pid >/dev/null; then
    [[ -d $DATA/mysql ]] || init_data
    launch
  fi
  secure_root
  create_database
}

stop_server() {
  local pid
  pid=$(server_pid) || return 0
  if ! { [[ -r $CLIENTCNF ]] && mariadb-admin --defaults-file="$CLIENTCNF" shutdown >/dev/null 2>&1; }; then
    kill -TERM "$pid" 2>/dev/null || true
  fi
  local tries=$((WAIT_SECONDS * 2 * 10))
  while alive "$pid"; do
    ((--tries > 0)) || die "the server (pid $pid) did not stop within $((WAIT_SECONDS * 2)) s"
    sleep 0.1
  done
}

case $command in
  start) start ;;
  stop)
    stop_server
    ((remove)) && remove_dir
    ;;
  status)
    if server_pid >/dev/null; then
      echo running
    else
      echo stopped
      exit 3
    fi
    ;;
  *) usage ;;
esac
exit 0
