#!/usr/bin/env bash
# The program's own MariaDB server, private to one folder:
#
#   dbserver.sh start  [DIR] [--fresh]    start it (creating the data and the database on first start)
#   dbserver.sh stop   [DIR] [--remove]   shut it down cleanly (and delete DIR afterwards)
#   dbserver.sh status [DIR]              print "running" (exit 0) or "stopped" (exit 3)
#   dbserver.sh restore DIR FILE [DATABASE]
#                                         load a backup file into a new database of the running
#                                         server (default corvanexdb_restaurado)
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
#
# Every start then brings the database to the schema's version: the migrations db/migrations/NNN_*.sql
# numbered above the version the database records (table schema_versao) run in order, each recorded
# when it has run whole. A migration that fails stops the start (exit 1) with its name and the
# server's text, and the database keeps the version it had; a database of a version newer than the
# migrations here is refused and left untouched. The program's connect applies the same files,
# under the same server lock, so two of them never apply one at once.
#
# Every start also (re)makes the free query's account (CORVANEX_DB_QUERY_USER, default
# corvanex_consulta, with the password CORVANEX_DB_QUERY_PASSWORD or the program's fixed one) on
# the socket and the loopback: SELECT on the database and nothing else (no FILE, nothing on the
# server's own tables); privileges given to it by hand are taken away again.
#
# The server keeps its temporary files in DIR/tmp and reads and writes files (INTO OUTFILE, INTO
# DUMPFILE, LOAD DATA, LOAD_FILE) only inside DIR/files, both its owner's alone. Its InnoDB buffer
# pool takes a quarter of the machine's memory (at least 128M, at most 2G), or the size in
# CORVANEX_DB_BUFFER_POOL (512M, 2G, ... as the server reads a size), read at each start.
# Statements that take longer than one second are written to DIR/slow.log, with their time and the
# rows they examined, so a slow window can be traced afterwards.
#
# restore reads a manual backup (which carries CREATE DATABASE and USE of the database it came
# from) or an exit backup (the tables only) and loads it into DATABASE, which must not exist yet:
# the live database is never written. A file that is not a whole dump of the program's tool is
# refused before anything is written, and a load that fails drops the half-loaded database. It
# ends by printing the row counts of the main tables.
set -euo pipefail

readonly ROOT_PASSWORD=302219
# The free query's account; the program reads the same variables (platform/db/connection_settings.h).
readonly QUERY_USER=${CORVANEX_DB_QUERY_USER:-corvanex_consulta}
readonly QUERY_PASSWORD=${CORVANEX_DB_QUERY_PASSWORD:-Consulta-302219}
readonly WAIT_SECONDS=30
# How long a start waits for the program (or another start) to finish applying a migration.
readonly MIGRATION_LOCK_SECONDS=3600

die() {
  echo "dbserver.sh: $*" >&2
  exit 1
}

usage() {
  echo "usage: dbserver.sh start|stop|status [DIR] [--fresh] [--remove]" >&2
  echo "       dbserver.sh restore DIR FILE [DATABASE]" >&2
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
restore_file=""
restore_db=""
if [[ $command == restore ]]; then
  (($# == 2 || $# == 3)) || usage
  restore_file=$2
  restore_db=${3:-corvanexdb_restaurado}
  set -- "$1"
fi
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
given_dir=$dir
dir=$(realpath -m -- "$dir")

readonly DATA=$dir/data
readonly SOCKET=$dir/mysql.sock
readonly PIDFILE=$dir/mariadb.pid
readonly ERRLOG=$dir/mariadb.err
readonly CLIENTCNF=$dir/client.cnf
# Written into a server folder when this script makes it: only such a folder is ever removed.
readonly MARKER=$dir/.vondrel-dbserver
readonly TMPDIR_SERVER=$dir/tmp
readonly FILES_DIR=$dir/files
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

# True when DIR is a server folder of this script: it holds the marker, or (made by a version of
# this script that wrote none) both a server's system tables and the client option file.
own_dir() {
  [[ -e $MARKER ]] || [[ -d $DATA/mysql && -e $CLIENTCNF ]]
}

# Deletes DIR, but only when it is an empty folder or a server folder of this script; never a
# symbolic link (nor what it points at), a file or a folder of other files.
remove_dir() {
  [[ -L $given_dir ]] && die "refusing to delete $given_dir: it is a symbolic link"
  [[ -e $dir ]] || return 0
  case $dir in
    / | "$(realpath -m -- "$HOME")") die "refusing to delete $dir" ;;
  esac
  [[ -d $dir ]] || die "refusing to delete $dir: it is not a folder"
  if [[ -n $(ls -A -- "$dir") ]] && ! own_dir; then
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

# A CORVANEX_DB_BUFFER_POOL that is not a size stops everything before it starts.
check_buffer_pool_variable() {
  local size=${CORVANEX_DB_BUFFER_POOL:-}
  [[ -z $size || $size =~ ^[0-9]+[KkMmGgTtPpEe]?$ ]] || die "CORVANEX_DB_BUFFER_POOL não é um tamanho: $size"
}

# The InnoDB buffer pool: CORVANEX_DB_BUFFER_POOL when set, else a quarter of the memory the
# machine (or the control group the server runs in) has, at least 128M and at most 2G.
buffer_pool_size() {
  check_buffer_pool_variable
  if [[ -n ${CORVANEX_DB_BUFFER_POOL:-} ]]; then
    echo "$CORVANEX_DB_BUFFER_POOL"
    return
  fi
  local key value mem_kb=0 limit=
  while read -r key value _; do
    if [[ $key == MemTotal: ]]; then
      mem_kb=$value
      break
    fi
  done </proc/meminfo
  [[ $mem_kb =~ ^[0-9]+$ ]] || mem_kb=0
  [[ -r /sys/fs/cgroup/memory.max ]] && read -r limit </sys/fs/cgroup/memory.max
  if [[ $limit =~ ^[0-9]+$ ]] && ((limit / 1024 < mem_kb)); then
    mem_kb=$((limit / 1024))
  fi
  local mb=$((mem_kb / 4 / 1024))
  ((mb >= 128)) || mb=128
  ((mb <= 2048)) || mb=2048
  echo "${mb}M"
}

launch() {
  local pool
  pool=$(buffer_pool_size) || exit 1
  # The server's own folders: temporary tables and files out of the shared /tmp (which other
  # programs clean), and the one folder its file statements may reach.
  mkdir -p -- "$TMPDIR_SERVER" "$FILES_DIR"
  chmod 700 -- "$TMPDIR_SERVER" "$FILES_DIR" || die "cannot make $TMPDIR_SERVER and $FILES_DIR private"
  local args=(
    --no-defaults
    --datadir="$DATA"
    --socket="$SOCKET"
    --pid-file="$PIDFILE"
    --log-error="$ERRLOG"
    --tmpdir="$TMPDIR_SERVER"
    --secure-file-priv="$FILES_DIR"
    --lower-case-table-names=1
    --character-set-server=utf8mb4
    --collation-server=utf8mb4_general_ci
    --skip-name-resolve
    --innodb-buffer-pool-size="$pool"
    --slow-query-log=1
    --slow-query-log-file="$dir/slow.log"
    --long-query-time=1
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

# The database's state in one query: -1 when it does not exist, else its schema version (the
# highest VERSAO of schema_versao; 0 for a database made before the schema recorded one).
db_state() {
  client -N -B --delimiter=// -e "BEGIN NOT ATOMIC
    IF NOT EXISTS (SELECT 1 FROM information_schema.schemata WHERE schema_name = '$DBNAME') THEN
      SELECT -1;
    ELSEIF EXISTS (SELECT 1 FROM information_schema.tables
                    WHERE table_schema = '$DBNAME' AND table_name = 'schema_versao') THEN
      SELECT COALESCE(MAX(VERSAO), 0) FROM \`$DBNAME\`.schema_versao;
    ELSE
      SELECT 0;
    END IF;
  END"
}

# Creates the database and loads the schema and the installation data, once per database name.
# The marker file is written last, so an interrupted load starts over at the next start. The
# version of a database that was there is left in DB_VERSION (the same query, so an up-to-date
# start costs no round trip more than before versions).
DB_VERSION=
create_database() {
  local marker=$dir/.loaded-$DBNAME
  if [[ -e $marker ]]; then
    local state
    state=$(db_state) || die "cannot query the server"
    if [[ $state != -1 ]]; then
      DB_VERSION=$state
      return 0
    fi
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

# Applies one migration on a connection of its own: it takes the server lock the program's connect
# takes too, checks under it that nobody applied the migration meanwhile, runs the file (the client
# stops at its first failing statement) and records it. The lock ends with the connection.
readonly ALREADY_APPLIED="schema_versao: migration already applied"
apply_migration() {
  local number=$1 file=$2
  local name=${file##*/}
  local guard="DELIMITER //
BEGIN NOT ATOMIC
  IF NOT (GET_LOCK(CONCAT('schema_versao:', DATABASE()), $MIGRATION_LOCK_SECONDS) <=> 1) THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'schema_versao: the migration lock was not granted';
  END IF;
  IF EXISTS (SELECT 1 FROM information_schema.tables
              WHERE table_schema = DATABASE() AND table_name = 'schema_versao') THEN
    IF (SELECT COALESCE(MAX(VERSAO), 0) FROM schema_versao) >= $number THEN
      SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = '$ALREADY_APPLIED';
    END IF;
  END IF;
END //
DELIMITER ;"
  local guard_lines
  guard_lines=$(wc -l <<<"$guard")
  local out
  if out=$(
    {
      printf '%s\n' "$guard"
      cat -- "$file"
      printf '\nDELIMITER ;\n'
      printf "INSERT INTO schema_versao (VERSAO, ARQUIVO) VALUES (%d, '%s');\n" "$number" "$name"
    } | client --database="$DBNAME" 2>&1 >/dev/null
  ); then
    echo "dbserver.sh: $DBNAME: applied $name"
    return 0
  fi
  [[ $out == *"$ALREADY_APPLIED"* ]] && return 0
  # The client counts lines from the start of what it read: give the line of the file.
  local at_line='(ERROR [0-9]+ \([0-9A-Z]+\)) at line ([0-9]+)'
  if [[ $out =~ $at_line ]]; then
    local line=$((BASH_REMATCH[2] - guard_lines))
    out=${out/"${BASH_REMATCH[0]}"/"${BASH_REMATCH[1]} at line $line of $name"}
  fi
  echo "$out" >&2
  die "the migration $name failed; $DBNAME stays at version $((number - 1))"
}

# Brings the database to the version of the migrations in $SCHEMA_DIR/migrations (numbered 001,
# 002, ... without gaps).
migrate() {
  local files=() file name
  for file in "$SCHEMA_DIR"/migrations/*.sql; do
    [[ -e $file ]] || continue
    name=${file##*/}
    [[ $name =~ ^([0-9]{3})_[A-Za-z0-9_.-]+\.sql$ ]] || die "unexpected file in $SCHEMA_DIR/migrations: $name"
    ((10#${BASH_REMATCH[1]} == ${#files[@]} + 1)) ||
      die "the migrations in $SCHEMA_DIR/migrations are not numbered 001, 002, ... without gaps: $name"
    files+=("$file")
  done
  local latest=${#files[@]}
  ((latest > 0)) || die "no migrations in $SCHEMA_DIR/migrations"
  local version=$DB_VERSION
  [[ -n $version ]] || version=$(db_state) || die "cannot read the schema version of $DBNAME"
  [[ $version =~ ^[0-9]+$ ]] || die "cannot read the schema version of $DBNAME: $version"
  if ((version > latest)); then
    die "the database $DBNAME is at version $version, newer than these scripts know ($latest); update the program"
  fi
  local number
  for ((number = version + 1; number <= latest; number++)); do
    apply_migration "$number" "${files[number - 1]}"
  done
}

# The free query's account: it may read the database and do nothing else. Made anew at each start
# (an existing account gets its password and privileges back to these), in one client run fed on
# its standard input, so the password never shows on a command line.
query_account() {
  local password=${QUERY_PASSWORD//\\/\\\\}
  password=${password//\'/\'\'}
  local host
  {
    for host in localhost 127.0.0.1; do
      printf "CREATE USER IF NOT EXISTS '%s'@'%s' IDENTIFIED BY '%s';\n" "$QUERY_USER" "$host" "$password"
      printf "ALTER USER '%s'@'%s' IDENTIFIED BY '%s';\n" "$QUERY_USER" "$host" "$password"
      printf "REVOKE ALL PRIVILEGES, GRANT OPTION FROM '%s'@'%s';\n" "$QUERY_USER" "$host"
      printf "GRANT SELECT ON \`%s\`.* TO '%s'@'%s';\n" "$DBNAME" "$QUERY_USER" "$host"
    done
  } | client || die "cannot create the query account $QUERY_USER"
}

start() {
  [[ $DBNAME =~ ^[A-Za-z0-9_]+$ ]] || die "invalid database name: $DBNAME"
  [[ $QUERY_USER =~ ^[A-Za-z0-9_]{1,80}$ ]] || die "invalid query account name: $QUERY_USER"
  check_buffer_pool_variable
  # Unix socket paths are limited to 107 bytes.
  ((${#SOCKET} <= 107)) || die "the socket path is too long (${#SOCKET} bytes): $SOCKET"
  if ((fresh)); then
    stop_server
    remove_dir
  fi
  # The socket lets anyone who reaches it log in as root with the fixed password: the folder that
  # holds it (and the data) is its owner's alone. A folder made by an older version is tightened
  # here too, also under a server that already runs.
  [[ ! -e $dir || -d $dir ]] || die "refusing to use $dir: it is not a folder"
  mkdir -p -- "$dir"
  if [[ -n $(ls -A -- "$dir") ]] && ! own_dir; then
    die "refusing to use $dir: it holds other files and is not a database folder of this program"
  fi
  touch -- "$MARKER"
  chmod 700 -- "$dir" || die "cannot make $dir private"
  if ! server_pid >/dev/null; then
    [[ -d $DATA/mysql ]] || init_data
    launch
  fi
  secure_root
  create_database
  migrate
  query_account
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

# The main tables whose row counts a restore prints.
readonly RESTORE_COUNTED_TABLES=(cadastro produto nota movimento movimento_estoque financeiro nfe_dados usuario)

restore() {
  local file=$restore_file target=$restore_db
  [[ $target =~ ^[A-Za-z0-9_]{1,64}$ ]] || die "nome de banco inválido: $target"
  [[ -f $file && -r $file ]] || die "não foi possível ler o arquivo $file"
  server_pid >/dev/null || die "o servidor de $dir não está rodando; inicie-o com: dbserver.sh start $given_dir"
  # The dump tool's header opens the file (after a sandbox-mode comment in newer versions), and
  # its last line says it completed: a cut dump would restore part of the shop without a word.
  head -n 5 -- "$file" | grep -qE '^-- (MariaDB|MySQL) dump ' || die "O arquivo $file não é um backup do banco."
  tail -n 3 -- "$file" | grep -q '^-- Dump completed' || die "O arquivo $file está incompleto: o backup não terminou."
  local databases
  databases=$(grep -c '^CREATE DATABASE ' -- "$file" || true)
  ((databases <= 1)) || die "O arquivo $file traz mais de um banco; restaure-o à mão."
  # Names are stored in lower case (lower_case_table_names=1).
  local exists
  exists=$(client -N -B -e "SELECT COUNT(*) FROM information_schema.schemata WHERE schema_name = LOWER('$target')") ||
    die "cannot query the server"
  [[ $exists == 0 ]] || die "O banco $target já existe; escolha outro nome."
  client -e "CREATE DATABASE \`$target\` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci" 2>/dev/null ||
    die "O banco $target já existe; escolha outro nome."
  # From here on, an interrupted or failed load leaves no half-restored database behind.
  local errors
  errors=$(mktemp)
  trap "client -e 'DROP DATABASE IF EXISTS \`$target\`' >/dev/null 2>&1 || true; rm -f -- '$errors'" EXIT
  # The manual backup's CREATE DATABASE and USE of its own database come before its first table;
  # they are dropped, so everything lands in the new database. A collation switch the tool writes
  # around routines names the original database: it is pointed at the new one.
  if ! awk -v target="$target" '
      /^ALTER DATABASE `[^`]*` / { sub(/^ALTER DATABASE `[^`]*`/, "ALTER DATABASE `" target "`") }
      body { print; next }
      /^CREATE DATABASE / { next }
      /^USE `[^`]*`;$/ { body = 1; next }
      /^(DROP TABLE|CREATE TABLE|LOCK TABLES|INSERT INTO) / { body = 1 }
      { print }' "$file" |
    client --database="$target" 2>"$errors"; then
    # The client repeats the failing statement, which may be a megabyte of rows: its error only.
    grep -E '^ERROR ' "$errors" | cut -c 1-500 >&2 || true
    die "a restauração de $file em $target falhou; nada foi gravado"
  fi
  trap - EXIT
  rm -f -- "$errors"
  # The database counts as loaded for this folder: a start under its name (CORVANEX_DB_NAME)
  # brings it up to date instead of making it anew from the schema.
  touch -- "$dir/.loaded-$target"
  echo "Banco $target restaurado de $file."
  local table rows
  for table in "${RESTORE_COUNTED_TABLES[@]}"; do
    if rows=$(client -N -B -e "SELECT COUNT(*) FROM \`$target\`.\`$table\`" 2>/dev/null); then
      echo "$table: $rows"
    else
      echo "$table: (sem a tabela)"
    fi
  done
}

case $command in
  start) start ;;
  restore) restore ;;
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
