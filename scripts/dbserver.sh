#!/usr/bin/env bash
# The program's own MariaDB server, private to one folder:
#
#   dbserver.sh start  [DIR] [--fresh]    start it (creating the data and the database on first start)
#   dbserver.sh stop   [DIR] [--remove]   shut it down cleanly (and delete DIR afterwards)
#   dbserver.sh status [DIR]              print "em execução" (exit 0) and the role, or "parado" (exit 3)
#   dbserver.sh start  [DIR] --listen ADDR [--port P] [--name NAME]... [--clients PATTERN]
#                      [--cert FILE --key FILE [--ca FILE]]
#                                         serve the shop's network too (TLS only), see below
#   dbserver.sh start  [DIR] --local      back to the socket alone
#   dbserver.sh install --host H [--port P] --admin USER [--admin-password-file FILE] [--ca FILE]
#                      [--database NAME] [--clients PATTERN] [--out FOLDER]
#                                         the program's database on a MariaDB server the shop runs
#   dbserver.sh restore DIR FILE [DATABASE]
#                                         load a backup file (a dump, or a dump through gzip:
#                                         *.gz) into a new database of the running server
#                                         (default corvanexdb_restaurado)
#   dbserver.sh restore DIR FILE DATABASE --replace
#                                         replace database DATABASE, the live one included, by
#                                         the backup, after a confirmation and a safety dump
#   dbserver.sh start  [DIR] --primary    (with the network served) a primary: its standby follows it
#   dbserver.sh start  [DIR] --standby-of HOST[:PORT] --from FOLDER --listen ADDR [--port P]...
#                                         on an empty folder: a standby of that primary, seeded and
#                                         kept by the server's own replication (FOLDER: the primary's
#                                         DIR/reserva, carried to this computer)
#   dbserver.sh promote [DIR]             the standby becomes the primary (its primary stopped)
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
# migrations here is refused and left untouched. This is the only road that changes the schema:
# the program's connect applies no migration (it refuses a database of another version and sends
# the operator here), and install applies the same files with the same rules. Each migration runs
# under a server lock, so two starts never apply one at once. A *.sql file of db/migrations not
# named NNN_name.sql, or a gap in the numbers from 001, is refused before anything runs.
#
# A database that exists without the marker of this folder (a data folder copied without it, a
# name given in another case) is never dropped: when it is the program's it is adopted and brought
# up; anybody else's is refused, and kept.
#
# Every start (and install) drops the accounts earlier versions shared among all stations
# (vondrel_estacao, whose password every station's file held, and the free query's
# corvanex_consulta) at every host, and the file that kept their passwords (DIR/senhas.cnf).
#
# Every start (and install) also makes the roles of the program's levels (db/papeis.sql) and a
# server account for each user of the database, <database>.<login folded>, holding its level's
# role (user_accounts): a user who had none gets a temporary password, which must be changed at the
# first login, written with the login to DIR/senhas-provisorias-<database>.txt (mode 600; install:
# beside its --admin-password-file). A new database's administrator keeps "admin" while the server
# serves its socket alone. The server refuses at connect an account whose password must be changed.
#
# The server keeps its temporary files in DIR/tmp and reads and writes files (INTO OUTFILE, INTO
# DUMPFILE, LOAD DATA, LOAD_FILE) only inside DIR/files, both its owner's alone. Its InnoDB buffer
# pool takes a quarter of the machine's memory (at least 128M, at most 2G), or the size in
# CORVANEX_DB_BUFFER_POOL (512M, 2G, ... as the server reads a size), read at each start.
#
# Serving the network (start --listen): TCP clients must use TLS 1.2 or later; the certificate is
# the one in DIR/tls (made here from a CA of its own unless the shop gives --cert/--key); root logs
# in on the socket only; at the stations each person logs in with their own account (above), from
# the host --clients. DIR/estacao/conexao.cnf and ca.pem are what each station copies into its root
# folder: the server, its port, the CA and the database, and no account or password. While the
# network is served the program on this computer logs in the same way: when DIR is a root folder's
# private server (<root>/mysql, where the program looks for it) <root>/conexao.cnf is kept as this
# computer's own station file, and a start without --listen removes it again. A shop's certificate
# (--cert) must name every name the stations reach the server by, or the start is refused before
# anything is made.
# The choice is kept in DIR/rede.conf.
#
# install does the same for a server the shop runs: over TLS verified against --ca, as an
# administrator whose password comes from a private file or the terminal, it creates or updates
# the database, makes the users' accounts and writes the station folder.
# Statements that take longer than one second are written to DIR/slow.log, with their time and the
# rows they examined, so a slow window can be traced afterwards.
#
# restore reads a manual backup (which carries CREATE DATABASE and USE of the database it came
# from) or an exit backup (the tables only; compressed, *.gz, read through gzip, or the plain file
# of earlier versions) and loads it into DATABASE, which must not exist yet:
# the live database is never written. A file that is not a whole dump of the program's tool, or a
# dump of a database that is not the program's, is refused before anything is written, and a load
# that fails drops the half-loaded database. The
# program's backups hold the tables alone (a station may not read the routines' bodies nor the
# triggers): after the rows, a backup of an older version is brought up by the migrations and the
# routines and triggers of db/schema.sql are created. The restored database gets an identity of
# its own (identidade_banco) and a record of the backup's last authorised numbers
# (restauracao_registro). It ends by printing the row counts of the
# main tables and the last authorised NFC-e and NF-e the backup holds, since notes authorised
# after it must be rescued before the tills take their numbers again.
# With --replace, DATABASE must exist (the live one, say) and is replaced, after the operator typed
# its name and a safety dump of it was written to DIR: the backup is loaded as above into a
# scratch database, and only then are the tables swapped in one RENAME TABLE (replace_database).
set -euo pipefail

readonly ROOT_PASSWORD=302219
# The accounts every station shared in earlier versions: dropped wherever they are.
readonly OLD_SHARED_ACCOUNTS=(vondrel_estacao corvanex_consulta)
readonly WAIT_SECONDS=30
# How long a start waits for another start (or an install) to finish applying a migration.
readonly MIGRATION_LOCK_SECONDS=3600

die() {
  echo "dbserver.sh: $*" >&2
  exit 1
}

usage() {
  cat >&2 <<'EOF'
usage: dbserver.sh start [DIR] [--fresh] [--listen ADDR [--port P] [--name NAME]... [--clients PATTERN]
                         [--cert FILE --key FILE [--ca FILE]]] [--local]
       dbserver.sh start [DIR] --primary
       dbserver.sh start [DIR] --standby-of HOST[:PORT] --from FOLDER --listen ADDR [--port P] [--name NAME]...
       dbserver.sh promote [DIR]
       dbserver.sh stop [DIR] [--remove]
       dbserver.sh status [DIR]
       dbserver.sh restore DIR FILE [DATABASE]
       dbserver.sh restore DIR FILE DATABASE --replace
       dbserver.sh install --host H [--port P] --admin USER [--admin-password-file FILE] [--ca FILE]
                           [--database NAME] [--clients PATTERN] [--out FOLDER]
EOF
  exit 2
}

SCRIPT_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The database files: db/ beside the script where it is installed (<prefix>/share/vondrel), or
# scripts/../db in the source tree.
SCHEMA_DIR=$SCRIPT_DIR/db
[[ -d $SCHEMA_DIR ]] || SCHEMA_DIR=$(cd "$SCRIPT_DIR/.." && pwd)/db
[[ -d $SCHEMA_DIR ]] || die "não há pasta db ao lado do script ($SCRIPT_DIR/db) nem acima dele ($SCHEMA_DIR)"

command=${1:-}
[[ -n $command ]] || usage
shift
restore_file=""
restore_db=""
restore_replace=0
if [[ $command == restore ]]; then
  restore_args=()
  for arg in "$@"; do
    case $arg in
      --replace) restore_replace=1 ;;
      -*) usage ;;
      *) restore_args+=("$arg") ;;
    esac
  done
  ((${#restore_args[@]} == 2 || ${#restore_args[@]} == 3)) || usage
  # The live database is replaced only when it is named.
  ((!restore_replace || ${#restore_args[@]} == 3)) || usage
  restore_file=${restore_args[1]}
  restore_db=${restore_args[2]:-corvanexdb_restaurado}
  set -- "${restore_args[0]}"
fi
dir=""
fresh=0
remove=0
# start's network options (empty: not given)
opt_listen=""
opt_port=""
opt_names=()
opt_clients=""
opt_cert=""
opt_key=""
opt_ca=""
opt_local=0
# start's roles: a primary, or a standby of HOST[:PORT] seeded with what FOLDER holds
opt_primary=0
opt_standby_of=""
opt_from=""
# install's options
opt_host=""
opt_admin=""
opt_admin_password_file=""
opt_database=""
opt_out=""
# The value of an option that takes one: "--opt VALUE" or "--opt=VALUE".
need_value() {
  [[ $# -ge 2 && -n $2 ]] || die "$1 precisa de um valor"
}
while (($# > 0)); do
  arg=$1
  shift
  value=""
  if [[ $arg == --*=* ]]; then
    value=${arg#*=}
    arg=${arg%%=*}
    set -- "$value" "$@"
  fi
  case $command:$arg in
    start:--fresh) fresh=1 ;;
    stop:--remove) remove=1 ;;
    start:--local) opt_local=1 ;;
    start:--primary) opt_primary=1 ;;
    start:--new-password | install:--new-password)
      die "--new-password não existe mais: o arquivo das estações não guarda senha (cada pessoa entra com a sua); a senha de um usuário muda em Usuários, Alterar" ;;
    start:--listen | start:--port | start:--name | start:--clients | start:--cert | start:--key | start:--ca | \
      start:--standby-of | start:--from | \
      install:--host | install:--port | install:--admin | install:--admin-password-file | install:--ca | \
      install:--database | install:--clients | install:--out)
      need_value "$arg" "$@"
      case $arg in
        --listen) opt_listen=$1 ;;
        --port) opt_port=$1 ;;
        --name) opt_names+=("$1") ;;
        --clients) opt_clients=$1 ;;
        --cert) opt_cert=$1 ;;
        --key) opt_key=$1 ;;
        --ca) opt_ca=$1 ;;
        --host) opt_host=$1 ;;
        --admin) opt_admin=$1 ;;
        --admin-password-file) opt_admin_password_file=$1 ;;
        --database) opt_database=$1 ;;
        --out) opt_out=$1 ;;
        --standby-of) opt_standby_of=$1 ;;
        --from) opt_from=$1 ;;
      esac
      shift
      ;;
    *:-*) usage ;;
    install:*) usage ;;
    *)
      [[ -z $dir ]] || usage
      dir=$arg
      ;;
  esac
done
# A primary and a standby at once is no role.
((opt_primary)) && [[ -n $opt_standby_of ]] && usage
dir=${dir:-${CORVANEX_ROOT:-$HOME/Corvanex}/mysql}
given_dir=$dir
dir=$(realpath -m -- "$dir")

readonly DATA=$dir/data
readonly SOCKET=$dir/mysql.sock
readonly PIDFILE=$dir/mariadb.pid
readonly ERRLOG=$dir/mariadb.err
CLIENTCNF=$dir/client.cnf
# Written into a server folder when this script makes it: only such a folder is ever removed.
readonly MARKER=$dir/.vondrel-dbserver
readonly TMPDIR_SERVER=$dir/tmp
readonly FILES_DIR=$dir/files
DBNAME=${CORVANEX_DB_NAME:-corvanexdb}

# Prints the server's pid when the server of this folder runs.
server_pid() {
  [[ -r $PIDFILE ]] || return 1
  local pid
  pid=$(<"$PIDFILE")
  [[ $pid =~ ^[0-9]+$ ]] || return 1
  # The pid must still be this folder's server, not a process that reused the number.
  local cmdline
  cmdline=$(tr '\0' '\n' 2>/dev/null <"/proc/$pid/cmdline") || return 1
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
    echo "--- últimas linhas de $ERRLOG:" >&2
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
  [[ -L $given_dir ]] && die "$given_dir não foi apagado: é um link simbólico"
  [[ -e $dir ]] || return 0
  case $dir in
    / | "$(realpath -m -- "$HOME")") die "$dir não é apagado" ;;
  esac
  [[ -d $dir ]] || die "$dir não foi apagado: não é uma pasta"
  if [[ -n $(ls -A -- "$dir") ]] && ! own_dir; then
    die "$dir não foi apagado: não é uma pasta de banco de dados deste programa"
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
  mkdir -p "$DATA" "$TMPDIR_SERVER"
  chmod 700 -- "$TMPDIR_SERVER"
  local user_opt=()
  [[ $(id -u) -ne 0 ]] || user_opt=(--user=root)
  # The bootstrap's temporary tables go to the server's own folder: two installations at once
  # sharing /tmp remove each other's and one of them fails ("Unknown table 'mysql.tmp_user_sys'").
  if ! mariadb-install-db --no-defaults --datadir="$DATA" --tmpdir="$TMPDIR_SERVER" "${user_opt[@]}" \
    --auth-root-authentication-method=normal --skip-test-db --skip-name-resolve \
    --lower-case-table-names=1 >"$dir/install.log" 2>&1; then
    tail -n 15 "$dir/install.log" >&2
    rm -rf -- "$DATA"
    die "não foi possível criar a pasta de dados $DATA"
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
  chmod 700 -- "$TMPDIR_SERVER" "$FILES_DIR" || die "não foi possível tornar $TMPDIR_SERVER e $FILES_DIR privadas"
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
    # A user whose password must be changed (a temporary one) is refused at connect rather than
    # let in to a session that runs nothing: the program meets a clear refusal, and the password is
    # changed through the server's own client, which says it can handle that.
    --disconnect-on-expired-password=ON
  )
  [[ $(id -u) -ne 0 ]] || args+=(--user=root)
  local net=() role_list=()
  mapfile -t net < <(network_args)
  mapfile -t role_list < <(role_args)
  args+=("${role_list[@]}")
  if ((${#net[@]} > 0)); then
    args+=("${net[@]}")
  elif [[ -n ${CORVANEX_DB_PORT:-} ]]; then
    [[ $CORVANEX_DB_PORT =~ ^[0-9]+$ ]] || die "CORVANEX_DB_PORT não é um número de porta: $CORVANEX_DB_PORT"
    args+=(--port="$CORVANEX_DB_PORT" --bind-address=127.0.0.1)
  else
    args+=(--skip-networking)
  fi
  rm -f -- "$PIDFILE"
  printf '%s\n' "${net[@]}" "${role_list[@]}" | grep -v '^$' >"$LAUNCHED" || true
  # Own session, no terminal and no inherited output: the caller (a shell, ctest) neither waits
  # for the server nor hands it its signals.
  setsid mariadbd "${args[@]}" </dev/null >>"$ERRLOG" 2>&1 &
  local pid=$!
  local tries=$((WAIT_SECONDS * 10))
  # mariadb-admin ping succeeds as soon as the server answers, even when it refuses the login.
  until mariadb-admin --no-defaults --socket="$SOCKET" --connect-timeout=1 ping >/dev/null 2>&1; do
    if ! alive "$pid"; then
      log_tail
      die "o servidor parou enquanto iniciava"
    fi
    ((--tries > 0)) || {
      log_tail
      kill -TERM "$pid" 2>/dev/null || true
      die "o servidor não respondeu em $WAIT_SECONDS s"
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
    die "não foi possível entrar como root para definir a senha"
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
  } | mariadb --no-defaults --socket="$SOCKET" -uroot || die "não foi possível definir a senha do root"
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

# What is made of a database that exists where no marker says this script loaded it (a folder
# copied without its markers, a name typed in another case by an older version, a database put
# there by hand), from what it holds: how many base tables (TABLES, for the messages), how many
# objects of any kind (OBJECTS: tables, views, sequences, routines, events and triggers), whether
# schema_versao is one of its tables (VERSIONED) and whether it holds every table of the first
# schema (FULL: the tables of db/schema.sql that no migration creates, so a database made before
# versions were recorded holds them all). Prints
#   carregar  no object at all: made anew and loaded from the schema
#   adotar    the program's (a version recorded, or every table of the schema): kept as it is and
#             brought up by the migrations
#   recusar   anybody else's (a view, a routine, an event, tables that happen to share a name with
#             some of the program's): left alone
database_verdict() {
  local tables=$1 objects=$2 versioned=$3 full=$4
  if ((objects == 0)); then
    echo carregar
  elif ((versioned || full)); then
    echo adotar
  else
    echo recusar
  fi
}

# The facts database_verdict reads, of database $DBNAME, in one query:
# "TABLES OBJECTS VERSIONED FULL".
database_facts() {
  local names created base count
  local create_table='s/^[[:space:]]*CREATE TABLE (IF NOT EXISTS )?[^A-Za-z0-9_]?([A-Za-z0-9_]+).*/\2/Ip'
  names=$(sed -nE "$create_table" "$SCHEMA_DIR/schema.sql" | tr '[:upper:]' '[:lower:]' | sort -u)
  [[ -n $names ]] || die "não há tabelas em $SCHEMA_DIR/schema.sql"
  created=$(cat -- "$SCHEMA_DIR"/migrations/*.sql 2>/dev/null | sed -nE "$create_table" |
    tr '[:upper:]' '[:lower:]' | sort -u)
  base=$(comm -23 <(printf '%s\n' "$names") <(printf '%s\n' "$created"))
  [[ -n $base ]] || die "todas as tabelas de $SCHEMA_DIR/schema.sql vêm de migrações"
  count=$(wc -l <<<"$base")
  base=$(sed "s/.*/'&'/" <<<"$base" | paste -sd, -)
  client -N -B -e "SELECT
      (SELECT COUNT(*) FROM information_schema.tables
        WHERE table_schema = '$DBNAME' AND table_type = 'BASE TABLE'),
      (SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = '$DBNAME')
        + (SELECT COUNT(*) FROM information_schema.routines WHERE routine_schema = '$DBNAME')
        + (SELECT COUNT(*) FROM information_schema.events WHERE event_schema = '$DBNAME')
        + (SELECT COUNT(*) FROM information_schema.triggers WHERE trigger_schema = '$DBNAME'),
      (SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = '$DBNAME'
          AND table_type = 'BASE TABLE' AND table_name = 'schema_versao'),
      (SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = '$DBNAME'
          AND table_type = 'BASE TABLE' AND table_name IN ($base)) = $count" | tr '\t' ' '
}

# How much a database holds, for a refusal: "N tabelas", and the other objects when it has any.
database_contents() {
  local tables=$1 objects=$2
  if ((objects > tables)); then
    echo "$tables tabelas e mais $((objects - tables)) objetos (visões, rotinas, eventos ou gatilhos)"
  else
    echo "$tables tabelas"
  fi
}

# Creates the database and loads the schema and the installation data, once per database name;
# never drops a database that holds any object (database_verdict). The marker file is written last, so
# an interrupted load starts over at the next start. The version of a database that was there is
# left in DB_VERSION (so an up-to-date start costs no round trip more than before versions), and
# the number of tables of one adopted in ADOPTED_TABLES.
DB_VERSION=
ADOPTED_TABLES=
create_database() {
  local marker=$dir/.loaded-$DBNAME
  local state
  state=$(db_state) || die "não foi possível consultar o servidor"
  if [[ $state != -1 ]]; then
    if [[ -e $marker ]]; then
      DB_VERSION=$state
      return 0
    fi
    local facts tables objects versioned full
    facts=$(database_facts) || die "não foi possível ler as tabelas do banco $DBNAME"
    read -r tables objects versioned full <<<"$facts"
    case $(database_verdict "$tables" "$objects" "$versioned" "$full") in
      adotar)
        DB_VERSION=$state
        ADOPTED_TABLES=$tables
        touch -- "$marker"
        return 0
        ;;
      recusar)
        die "o banco $DBNAME já existe em $dir com $(database_contents "$tables" "$objects") e não é um banco deste programa; nada foi apagado."
        ;;
    esac
  fi
  rm -f -- "$marker"
  FRESH_DATABASE=1
  local file
  client -e "DROP DATABASE IF EXISTS \`$DBNAME\`;
             CREATE DATABASE \`$DBNAME\` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;" ||
    die "não foi possível criar o banco $DBNAME"
  while IFS= read -r file || [[ -n $file ]]; do
    file=${file%%#*}
    file=${file//[[:space:]]/}
    [[ -n $file ]] || continue
    [[ -r $SCHEMA_DIR/$file ]] || die "falta $SCHEMA_DIR/$file (listado em load-order.txt)"
    client --database="$DBNAME" <"$SCHEMA_DIR/$file" || die "a carga de $file em $DBNAME falhou"
  done <"$SCHEMA_DIR/load-order.txt"
  touch -- "$marker"
}

# The migrations of $SCHEMA_DIR/migrations, in MIGRATION_FILES: every *.sql file there must be
# named NNN_name.sql and the numbers go 001, 002, ... without a gap. Checked before anything is
# started or changed, so a folder that breaks the rule applies nothing.
MIGRATION_FILES=()
list_migrations() {
  local folder=$SCHEMA_DIR/migrations file name
  MIGRATION_FILES=()
  for file in "$folder"/*.sql; do
    [[ -e $file ]] || continue
    name=${file##*/}
    [[ $name =~ ^([0-9]{3})_[A-Za-z0-9_.-]+\.sql$ ]] ||
      die "arquivo inesperado em $folder: $name (uma migração se chama NNN_nome.sql); nada foi aplicado"
    ((10#${BASH_REMATCH[1]} == ${#MIGRATION_FILES[@]} + 1)) ||
      die "as migrações em $folder não estão numeradas 001, 002, ... sem lacunas: $name; nada foi aplicado"
    MIGRATION_FILES+=("$file")
  done
  ((${#MIGRATION_FILES[@]} > 0)) || die "não há migrações em $folder"
}

# Applies one migration on a connection of its own: it takes the server lock (so two starts, or a
# start and an install, never apply one at once), checks under it that nobody applied the
# migration meanwhile, runs the file (the client stops at its first failing statement, and reads
# DELIMITER as the server's own client does) and records it. The lock ends with the connection.
readonly ALREADY_APPLIED="schema_versao: migração já aplicada"
apply_migration() {
  local number=$1 file=$2
  local name=${file##*/}
  # A migration that needs more than SQL gets its program's statements after its own, in the same
  # run of the client, so the version is recorded only when they ran too.
  local step
  step=$(migration_step "$number" "$name") || exit 1
  local guard="DELIMITER //
BEGIN NOT ATOMIC
  IF NOT (GET_LOCK(CONCAT('schema_versao:', DATABASE()), $MIGRATION_LOCK_SECONDS) <=> 1) THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'schema_versao: outra conexão está atualizando o banco';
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
  # The client runs in the background while this shell reads, once a second on a connection of its
  # own, the progress the server reports for the running statement (a table rebuilt), and says it
  # whenever it moved: a long update shows it is alive and how far it went.
  local out errors status=0 shown="" progress
  errors=$(mktemp "${TMPDIR:-/tmp}/dbserver-migracao.XXXXXX")
  {
    printf '%s\n' "$guard"
    cat -- "$file"
    printf '\nDELIMITER ;\n'
    [[ -z $step ]] || printf '%s\n' "$step"
    printf "INSERT INTO schema_versao (VERSAO, ARQUIVO) VALUES (%d, '%s');\n" "$number" "$name"
  } | client --database="$DBNAME" >/dev/null 2>"$errors" &
  local running=$!
  while kill -0 "$running" 2>/dev/null; do
    sleep 1
    progress=$(client -N -B -e "SELECT COALESCE(FLOOR(MAX(PROGRESS)), 0) FROM information_schema.processlist
                                 WHERE DB = '$DBNAME' AND COMMAND = 'Query' AND ID <> CONNECTION_ID()" 2>/dev/null) ||
      progress=""
    if [[ $progress =~ ^[0-9]+$ ]] && ((progress > 0)) && [[ $progress != "$shown" ]]; then
      echo "dbserver.sh: $DBNAME: ${MIGRATION_STEP_TEXT:-} $progress%"
      shown=$progress
    fi
  done
  wait "$running" || status=$?
  out=$(<"$errors")
  rm -f -- "$errors"
  if ((status == 0)); then
    echo "dbserver.sh: $DBNAME: migração $name aplicada"
    return 0
  fi
  [[ $out == *"$ALREADY_APPLIED"* ]] && return 0
  # The client counts lines from the start of what it read: give the line of the file.
  local at_line='(ERROR [0-9]+ \([0-9A-Z]+\)) at line ([0-9]+)'
  if [[ $out =~ $at_line ]]; then
    local line=$((BASH_REMATCH[2] - guard_lines))
    out=${out/"${BASH_REMATCH[0]}"/"${BASH_REMATCH[1]} na linha $line de $name"}
  fi
  echo "$out" >&2
  die "a migração $name falhou; $DBNAME continua na versão $((number - 1))"
}

# The statements of the step a migration needs beyond its SQL, by number (none for most), made
# before the migration runs, over the rows as they are then.
migration_step() {
  case $1 in
    10) hash_passwords "$2" ;;
  esac
}

# The program that hashes the users' passwords (built with the program, tools/hash_senhas.cpp):
# VONDREL_HASH_SENHAS when set; else, for the script's copy in <prefix>/share/vondrel (installed)
# or <build>/share/vondrel, the program in <prefix>/bin or <build>/bin; else the one on the PATH.
# run.sh and the tests name the build's in VONDREL_HASH_SENHAS, since they run the script of the
# source tree, which cannot know the build folder.
readonly HASH_PROGRAM=vondrel_hash_senhas
hash_program() {
  local name=$1 found beside=$SCRIPT_DIR/../../bin/$HASH_PROGRAM
  if [[ -n ${VONDREL_HASH_SENHAS:-} ]]; then
    [[ -x $VONDREL_HASH_SENHAS && -f $VONDREL_HASH_SENHAS ]] ||
      die "VONDREL_HASH_SENHAS não é um programa: $VONDREL_HASH_SENHAS; a migração $name não foi aplicada"
    echo "$VONDREL_HASH_SENHAS"
  elif [[ $SCHEMA_DIR == "$SCRIPT_DIR/db" && -x $beside ]]; then
    echo "$beside"
  elif found=$(command -v "$HASH_PROGRAM"); then
    echo "$found"
  else
    die "a migração $name precisa do programa $HASH_PROGRAM, que guarda as senhas dos usuários como hash, e ele não foi encontrado (nem em VONDREL_HASH_SENHAS, nem ao lado da instalação, nem no PATH). Compile-o (cmake --build PASTA --target $HASH_PROGRAM) e indique-o em VONDREL_HASH_SENHAS=PASTA/bin/$HASH_PROGRAM; nada foi alterado em $DBNAME."
  fi
}

# Migration 010's step: the statements that store each password kept in clear (NULL and empty
# included) as its hash. The rows travel from the client to the program through a pipe, in
# hexadecimal; the program prints only ids and hashes. A database whose passwords are all hashed
# already needs no program.
hash_passwords() {
  local name=$1 rows program sql
  rows=$(client -N -B --database="$DBNAME" -e "SELECT USUARIO_ID, IFNULL(HEX(SENHA_USER), '') FROM usuario
      WHERE SENHA_USER IS NULL OR SENHA_USER NOT LIKE BINARY '\$pbkdf2-sha256\$%' ORDER BY USUARIO_ID") ||
    die "a migração $name não conseguiu ler as senhas de $DBNAME; nada foi alterado"
  [[ -n $rows ]] || return 0
  program=$(hash_program "$name") || exit 1
  sql=$(printf '%s\n' "$rows" | "$program") || die "$program falhou; a migração $name não foi aplicada"
  printf '%s\n' "$sql"
}

# Brings the database to the version of MIGRATION_FILES (list_migrations): the last one's number.
migrate() {
  local latest=${#MIGRATION_FILES[@]}
  local version=$DB_VERSION
  [[ -n $version ]] || version=$(db_state) || die "não foi possível ler a versão do banco $DBNAME"
  [[ $version =~ ^[0-9]+$ ]] || die "não foi possível ler a versão do banco $DBNAME: $version"
  if ((version > latest)); then
    die "o banco $DBNAME está na versão $version, mais nova que a destes scripts ($latest); atualize o programa"
  fi
  local number
  if ((version < latest)); then
    echo "dbserver.sh: $DBNAME: Atualizando o banco de dados da versão $version para $latest…"
  fi
  for ((number = version + 1; number <= latest; number++)); do
    MIGRATION_STEP_TEXT="Atualizando o banco de dados da versão $version para $latest… (migração $((number - version)) de $((latest - version)))"
    echo "dbserver.sh: $DBNAME: $MIGRATION_STEP_TEXT"
    apply_migration "$number" "${MIGRATION_FILES[number - 1]}"
  done
  if [[ -n $ADOPTED_TABLES ]]; then
    echo "dbserver.sh: o banco $DBNAME já existia com $ADOPTED_TABLES tabelas; foi adotado e atualizado para a versão $latest."
  fi
}

# The accounts earlier versions shared among the stations, at every host, and the file that kept
# their passwords: each person logs in with their own account now.
drop_shared_accounts() {
  local user
  for user in "${OLD_SHARED_ACCOUNTS[@]}"; do
    drop_other_hosts "$user"
  done | client || die "não foi possível apagar as contas antigas das estações (${OLD_SHARED_ACCOUNTS[*]})"
  rm -f -- "$dir/senhas.cnf"
}

# ---------------------------------------------------------------------------------------------
# Serving the shop's network (start --listen ...)
#
# The choice is kept in DIR/rede.conf (key=value lines, read, never run), so a later start without
# options serves the same way; start --local deletes it. The server's certificate, its key and the
# CA are in DIR/tls (the owner's alone); what the stations copy in DIR/estacao.
readonly NETCONF=$dir/rede.conf
readonly TLS_DIR=$dir/tls
readonly STATION_DIR=$dir/estacao
# This computer's own station file while the network is served, in the root folder whose private
# server DIR is (<root>/mysql); none for a DIR of another name. Its first line marks it as this
# script's, so a file the shop put there is never touched.
OWN_STATION_FILE=""
[[ $(basename -- "$dir") != mysql ]] || OWN_STATION_FILE=$(dirname -- "$dir")/conexao.cnf
readonly OWN_STATION_FILE
readonly OWN_STATION_MARK="# Vondrel: the connection of the program on the database server's own computer."
# The choice the running server was launched with; a start with another choice restarts it.
readonly LAUNCHED=$dir/.rede-em-uso
# Days: the CA, the server certificate, and how near its end a server certificate is made again.
readonly CA_DAYS=7300
readonly CERT_DAYS=1825
readonly RENEW_DAYS=60

net_listen=""
net_port=""
net_clients=""
net_names=()
net_cert=""  # "gerado" (made here) or "proprio" (the shop's, from --cert)

is_port() {
  [[ $1 =~ ^[0-9]{1,5}$ ]] && ((10#$1 >= 1 && 10#$1 <= 65535))
}

is_ip() {
  [[ $1 =~ ^[0-9]{1,3}(\.[0-9]{1,3}){3}$ || $1 == *:* ]]
}

is_wildcard() {
  [[ $1 == 0.0.0.0 || $1 == :: ]]
}

# An address to listen on must be one of this machine's (some systems let a server bind any
# address and then it serves nobody). Names are left to the server to resolve.
check_own_address() {
  local a=$1
  is_ip "$a" || return 0
  is_wildcard "$a" && return 0
  [[ $a =~ ^127\. || $a == ::1 ]] && return 0
  command -v ip >/dev/null || return 0
  local addrs
  addrs=$(ip -o addr show 2>/dev/null | awk '{ sub(/\/.*/, "", $4); print $4 }')
  grep -qixF -- "$a" <<<"$addrs" || die "--listen: este computador não tem o endereço $a"
}

# A value kept in a file of ours must not carry what would break its lines or the SQL.
check_clients() {
  [[ $1 =~ ^[A-Za-z0-9.%_:/-]{1,255}$ ]] || die "--clients não é um padrão de endereços: $1"
  [[ ${1,,} != localhost ]] || die "--clients não pode ser localhost: esse endereço é o do soquete deste computador"
}

check_name() {
  [[ $1 =~ ^[A-Za-z0-9.:-]{1,253}$ ]] || die "--name não é um nome ou endereço: $1"
}

load_netconf() {
  net_listen="" net_port="" net_clients="" net_names=() net_cert=""
  [[ -r $NETCONF ]] || return 0
  local key value
  while IFS='=' read -r key value; do
    case $key in
      listen) net_listen=$value ;;
      port) net_port=$value ;;
      clients) net_clients=$value ;;
      name) net_names+=("$value") ;;
      certificado) net_cert=$value ;;
    esac
  done <"$NETCONF"
  [[ -n $net_listen ]] || die "$NETCONF não diz o endereço a servir; rode start --listen ENDEREÇO ou start --local"
}

write_netconf() {
  (
    umask 077
    {
      echo "# dbserver.sh start: how this server serves the network (start --local takes it back)"
      echo "listen=$net_listen"
      echo "port=$net_port"
      echo "clients=$net_clients"
      local n
      for n in "${net_names[@]}"; do echo "name=$n"; done
      echo "certificado=$net_cert"
    } >"$NETCONF.new"
    mv -f -- "$NETCONF.new" "$NETCONF"
  )
}

# What this start serves: the kept choice changed by the options given. Checks every value before
# anything is written or started.
resolve_network() {
  load_netconf
  local net_option=0
  [[ -n $opt_port$opt_clients$opt_cert$opt_key$opt_ca || ${#opt_names[@]} -gt 0 ]] && net_option=1
  if ((opt_local)); then
    if [[ -n $opt_listen ]] || ((net_option)); then
      die "--local não se combina com --listen, --port, --name, --clients, --cert, --key ou --ca"
    fi
    net_listen=""
    return 0
  fi
  if [[ -n $opt_listen ]]; then
    [[ -z ${CORVANEX_DB_PORT:-} ]] ||
      die "--listen não se combina com CORVANEX_DB_PORT (a porta de desenvolvimento em 127.0.0.1); retire a variável"
    [[ $opt_listen =~ ^[A-Za-z0-9.:-]{1,253}$ ]] || die "--listen não é um endereço: $opt_listen"
    check_own_address "$opt_listen"
    # A new choice: what is not given takes its default, not the kept value.
    local kept_cert=$net_cert
    net_listen=$opt_listen net_port=3306 net_clients=% net_names=()
    net_cert=${kept_cert:-gerado}
  elif ((net_option)); then
    [[ -n $net_listen ]] || die "--port, --name, --clients, --cert, --key e --ca precisam de --listen"
  fi
  [[ -n $net_listen ]] || return 0
  [[ -z ${CORVANEX_DB_PORT:-} ]] ||
    die "este servidor serve a rede ($NETCONF) e não se combina com CORVANEX_DB_PORT; retire a variável ou use start --local"
  if [[ -n $opt_port ]]; then
    is_port "$opt_port" || die "--port não é um número de porta: $opt_port"
    net_port=$((10#$opt_port))
  fi
  [[ -z $opt_clients ]] || net_clients=$opt_clients
  check_clients "$net_clients"
  ((${#opt_names[@]} == 0)) || net_names=("${opt_names[@]}")
  local n
  for n in "${net_names[@]}"; do check_name "$n"; done
  if [[ -n $opt_cert || -n $opt_key || -n $opt_ca ]]; then
    [[ -n $opt_cert && -n $opt_key ]] || die "--cert e --key vêm juntos (--ca só com eles)"
    check_own_certificate
    check_certificate_names "$opt_cert"
    net_cert=proprio
  elif [[ -n $opt_listen && $net_cert == proprio && -r $TLS_DIR/server-cert.pem ]]; then
    # A new address served with the shop's certificate kept from before.
    check_certificate_names "$TLS_DIR/server-cert.pem"
  fi
}

# The names a certificate holds as the stations' client checks them: its DNS and IP entries, or
# its common name when it has none; one a line.
certificate_names() {
  local cert=$1 names
  names=$(openssl x509 -in "$cert" -noout -ext subjectAltName 2>/dev/null | tail -n +2 | tr ',' '\n' |
    sed -nE 's/^[[:space:]]*(DNS|IP Address):[[:space:]]*([^[:space:]]+)[[:space:]]*$/\2/p')
  [[ -n $names ]] || names=$(openssl x509 -in "$cert" -noout -subject -nameopt multiline 2>/dev/null |
    sed -nE 's/^[[:space:]]*commonName[[:space:]]*=[[:space:]]*//p')
  echo "$names"
}

# True when the certificate holds NAME (an address or a host name), checked by the same library
# routine the stations' client uses (a wildcard entry counts as it does there).
certificate_holds() {
  local cert=$1 name=$2 out
  if is_ip "$name"; then
    out=$(openssl x509 -in "$cert" -noout -checkip "$name" 2>/dev/null) || return 1
  else
    out=$(openssl x509 -in "$cert" -noout -checkhost "$name" 2>/dev/null) || return 1
  fi
  [[ $out == *" does match certificate"* ]]
}

# The shop's certificate must hold every name the stations reach this server by: the listen
# address (unless it is a wildcard), each --name, and the host the station file gets (the machine's
# name for a wildcard address without --name). Otherwise the stations' check of the server fails
# at every connect: refused before anything starts.
check_certificate_names() {
  local cert=$1 wanted=() n
  is_wildcard "$net_listen" || wanted+=("$net_listen")
  wanted+=("${net_names[@]}")
  ((${#wanted[@]} > 0)) || wanted+=("$(hostname)")
  for n in "${wanted[@]}"; do
    certificate_holds "$cert" "$n" && continue
    local held
    held=$(certificate_names "$cert" | paste -sd, - | sed 's/,/, /g')
    die "o certificado $cert não vale para $n (nomes: ${held:-nenhum}); as estações não conseguiriam conectar."
  done
}

# The shop's certificate: readable, its key the one of the certificate, issued by --ca when given.
check_own_certificate() {
  [[ -r $opt_cert ]] || die "--cert: não foi possível ler $opt_cert"
  [[ -r $opt_key ]] || die "--key: não foi possível ler $opt_key"
  local cert_pub key_pub
  cert_pub=$(openssl x509 -in "$opt_cert" -noout -pubkey 2>/dev/null) || die "--cert: $opt_cert não é um certificado PEM"
  key_pub=$(openssl pkey -in "$opt_key" -pubout 2>/dev/null) || die "--key: $opt_key não é uma chave privada PEM sem senha"
  [[ $cert_pub == "$key_pub" ]] || die "--key: a chave $opt_key não é a do certificado $opt_cert"
  if [[ -n $opt_ca ]]; then
    [[ -r $opt_ca ]] || die "--ca: não foi possível ler $opt_ca"
    openssl verify -CAfile "$opt_ca" "$opt_cert" >/dev/null 2>&1 ||
      die "--ca: o certificado $opt_cert não foi emitido pela autoridade de $opt_ca"
  fi
}

# The certificate's names: the listen address (unless it is a wildcard), the machine's host name
# and each --name, as IP or DNS entries.
subject_alt_names() {
  local entries=() seen=" " n
  local all=()
  is_wildcard "$net_listen" || all+=("$net_listen")
  all+=("$(hostname)" "${net_names[@]}")
  for n in "${all[@]}"; do
    [[ -n $n && $seen != *" $n "* ]] || continue
    seen+="$n "
    if is_ip "$n"; then entries+=("IP:$n"); else entries+=("DNS:$n"); fi
  done
  local IFS=,
  echo "${entries[*]}"
}

# Makes the server's certificate from the CA of DIR/tls (the CA too, when there is none).
make_server_certificate() {
  local names=$1
  # The first name, without its kind: "IP:127.0.0.1,DNS:caixa1" → 127.0.0.1.
  local common_name=${names%%,*}
  common_name=${common_name#*:}
  (
    umask 077
    cd "$TLS_DIR"
    if [[ ! -e ca-key.pem || ! -e ca.pem ]]; then
      openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout ca-key.pem -out ca.pem \
        -days "$CA_DAYS" -subj "/O=Vondrel/CN=Vondrel CA $(hostname)" \
        -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign \
        >/dev/null 2>&1 || exit 1
    fi
    openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout server-key.pem.new \
      -out server.csr -subj "/O=Vondrel/CN=$common_name" >/dev/null 2>&1 || exit 1
    printf 'subjectAltName=%s\nbasicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n' \
      "$names" >server.ext
    openssl x509 -req -in server.csr -CA ca.pem -CAkey ca-key.pem -set_serial "0x$(openssl rand -hex 16)" \
      -days "$CERT_DAYS" -extfile server.ext -out server-cert.pem.new >/dev/null 2>&1 || exit 1
    mv -f server-key.pem.new server-key.pem
    mv -f server-cert.pem.new server-cert.pem
    printf '%s\n' "$names" >nomes
    rm -f server.csr server.ext
  ) || die "não foi possível fazer o certificado do servidor em $TLS_DIR"
}

# DIR/tls holds server-cert.pem, server-key.pem and ca.pem (what the stations trust). A certificate
# made here is made again, from the same CA, when its names changed or its end is near; the shop's
# own is copied in by --cert and never touched afterwards.
prepare_tls() {
  mkdir -p -- "$TLS_DIR"
  chmod 700 -- "$TLS_DIR"
  if [[ -n $opt_cert ]]; then
    (
      umask 077
      cp -- "$opt_cert" "$TLS_DIR/server-cert.pem.new" && cp -- "$opt_key" "$TLS_DIR/server-key.pem.new" &&
        cp -- "${opt_ca:-$opt_cert}" "$TLS_DIR/ca.pem.new"
    ) || die "não foi possível copiar o certificado para $TLS_DIR"
    mv -f -- "$TLS_DIR/server-cert.pem.new" "$TLS_DIR/server-cert.pem"
    mv -f -- "$TLS_DIR/server-key.pem.new" "$TLS_DIR/server-key.pem"
    mv -f -- "$TLS_DIR/ca.pem.new" "$TLS_DIR/ca.pem"
    rm -f -- "$TLS_DIR/ca-key.pem" "$TLS_DIR/nomes"
    TLS_CHANGED=1
    return 0
  fi
  if [[ $net_cert == proprio ]]; then
    [[ -r $TLS_DIR/server-cert.pem && -r $TLS_DIR/server-key.pem && -r $TLS_DIR/ca.pem ]] ||
      die "o certificado da loja não está em $TLS_DIR; dê-o de novo com --cert e --key"
    return 0
  fi
  local names kept=""
  names=$(subject_alt_names)
  [[ -r $TLS_DIR/nomes ]] && kept=$(<"$TLS_DIR/nomes")
  if [[ ! -e $TLS_DIR/server-cert.pem || ! -e $TLS_DIR/server-key.pem || $kept != "$names" ]] ||
    ! openssl x509 -in "$TLS_DIR/server-cert.pem" -noout -checkend $((RENEW_DAYS * 86400)) >/dev/null 2>&1; then
    make_server_certificate "$names"
    TLS_CHANGED=1
  fi
}
TLS_CHANGED=0

# The server's arguments for the network (or none), one per line: also what LAUNCHED keeps.
network_args() {
  [[ -n $net_listen ]] || return 0
  printf '%s\n' --bind-address="$net_listen" --port="$net_port" \
    --ssl-cert="$TLS_DIR/server-cert.pem" --ssl-key="$TLS_DIR/server-key.pem" --ssl-ca="$TLS_DIR/ca.pem" \
    --require-secure-transport=ON --tls-version=TLSv1.2,TLSv1.3
}

# A generated password: 24 letters and digits from the system's random source.
new_password() {
  local p=""
  while ((${#p} < 24)); do
    p+=$(head -c 64 /dev/urandom | tr -dc 'A-Za-z0-9')
  done
  echo "${p:0:24}"
}

sql_string() {
  local v=${1//\\/\\\\}
  printf "'%s'" "${v//\'/\'\'}"
}

# Drops the accounts named $1 at hosts other than those listed after it.
drop_other_hosts() {
  local user=$1
  shift
  local keep=" " h
  for h in "$@"; do keep+="$h "; done
  local hosts
  hosts=$(client -N -B -e "SELECT host FROM mysql.user WHERE user = $(sql_string "$user")") ||
    die "não foi possível ler as contas de $user"
  while IFS= read -r h; do
    [[ -n $h && $keep != *" $h "* ]] || continue
    printf "DROP USER IF EXISTS %s@%s;\n" "$(sql_string "$user")" "$(sql_string "$h")"
  done <<<"$hosts"
}

# root on the socket only while the network is served; the loopback accounts of the developers'
# port come back with start --local.
root_accounts() {
  {
    if [[ -n $net_listen ]]; then
      drop_other_hosts root localhost
    else
      local host
      for host in 127.0.0.1 ::1; do
        printf "CREATE USER IF NOT EXISTS 'root'@'%s' IDENTIFIED BY '%s';\n" "$host" "$ROOT_PASSWORD"
        printf "GRANT ALL PRIVILEGES ON *.* TO 'root'@'%s' WITH GRANT OPTION;\n" "$host"
      done
    fi
    # Anonymous accounts would let anyone in, and under one a client could give any name, which the
    # database's routines take for the caller's account (USER()).
    drop_other_hosts ""
  } | client || die "não foi possível acertar as contas do root"
}

# ---------------------------------------------------------------------------------------------
# The program users' server accounts. Each user of the database (a row of usuario) logs in as an
# account of its own, <database>.<login folded> (vondrel_conta in db/schema.sql), holding the role
# of its level (db/papeis.sql): the server enforces the levels. The users window changes the
# accounts through the database's routines; this script makes the roles and the accounts of the
# users there are (a database brought up from an earlier version, a fresh one's administrator).
readonly ACCOUNT_CONNECTIONS=15
# The migration that brings the accounts' column, tables and routines: the roles and accounts are
# made only by a script whose migrations reach it.
readonly ACCOUNTS_VERSION=19

# True when the migrations here bring the users' accounts.
accounts_migrated() {
  ((${#MIGRATION_FILES[@]} >= ACCOUNTS_VERSION))
}

# The roles of the levels in DBNAME, made anew: db/papeis.sql with the database's name.
program_roles() {
  [[ -r $SCHEMA_DIR/papeis.sql ]] || die "falta $SCHEMA_DIR/papeis.sql"
  sed "s/@BANCO@/$DBNAME/g" -- "$SCHEMA_DIR/papeis.sql" | client --database="$DBNAME" ||
    die "não foi possível criar os papéis dos níveis do banco $DBNAME ($SCHEMA_DIR/papeis.sql)"
}

# True when host pattern $1 (the server's: % any characters, _ one) covers address $2.
host_pattern_covers() {
  local glob=${1//%/*}
  glob=${glob//_/?}
  # shellcheck disable=SC2053
  [[ $2 == $glob ]]
}

# Where the users' accounts live on this server: localhost always; while the network is served
# also the stations' pattern and the loopback address (the server PC's own program over TCP).
account_hosts() {
  echo localhost
  [[ -n $net_listen ]] || return 0
  echo "$net_clients"
  host_pattern_covers "$net_clients" 127.0.0.1 || echo 127.0.0.1
}

# A temporary password: 16 letters and digits.
temporary_password() {
  local p
  p=$(new_password)
  echo "${p:0:16}"
}

# Text from its hexadecimal form (the server's HEX()).
from_hex() {
  local hex=$1 out="" i
  for ((i = 0; i < ${#hex}; i += 2)); do out+="\\x${hex:i:2}"; done
  printf '%b' "$out"
}

# Makes and keeps the users' accounts of DBNAME: the hosts of vondrel_hosts written ($@); each
# user's CONTA set from its login where none is; an account that exists gets the host entries it
# lacks (its password hash copied), loses those of other hosts, and is locked or unlocked and given
# its level's role as the row says, and every entry takes the password of the entry changed last
# (the account's own change reaches one entry); a user without an account gets one with a temporary password
# that must be changed at the first login (PASSWORD EXPIRE), written with the login to file
# $PROVISIONAL_FILE for the administrator to hand out; an inactive user's account is made locked.
# The accounts of this database that no row names are dropped, and anonymous accounts too (a
# client logged in as one could give any name, which the routines take for the caller). A fresh
# database's administrator ("admin", password "admin") keeps that password while the server serves
# its socket alone; served to the network, it must be changed at the first login. Changes only what
# differs: a start over accounts already made changes nothing and writes no file.
# NETWORK_ACCOUNTS says the accounts are reached over the network (start --listen, install).
PROVISIONAL_FILE=""
FRESH_DATABASE=0
NETWORK_ACCOUNTS=0
user_accounts() {
  local hosts=("$@") h sql=""
  sql+="START TRANSACTION;"$'\n'"DELETE FROM vondrel_hosts;"$'\n'
  for h in "${hosts[@]}"; do sql+="INSERT INTO vondrel_hosts (HOST) VALUES ($(sql_string "$h"));"$'\n'; done
  sql+="COMMIT;"$'\n'
  sql+="UPDATE usuario u LEFT JOIN usuario o ON o.CONTA = vondrel_conta(u.LOGIN_USER)
           SET u.CONTA = vondrel_conta(u.LOGIN_USER)
         WHERE u.CONTA IS NULL AND o.USUARIO_ID IS NULL AND vondrel_conta(u.LOGIN_USER) IS NOT NULL;"$'\n'
  client --database="$DBNAME" <<<"$sql" || die "não foi possível acertar as contas dos usuários de $DBNAME"
  local rows
  rows=$(client -N -B --database="$DBNAME" -e "SELECT HEX(LOGIN_USER) FROM usuario WHERE CONTA IS NULL ORDER BY USUARIO_ID") ||
    die "não foi possível ler os usuários de $DBNAME"
  local login
  while IFS= read -r login; do
    [[ -n $login ]] || continue
    echo "dbserver.sh: o login $(from_hex "$login") não cabe numa conta do servidor (longo demais ou com um caractere que o servidor não aceita): renomeie-o em Usuários com um usuário de nível 1 e rode o start de novo." >&2
  done <<<"$rows"

  # The users with an account name, and every host entry of this database's accounts.
  local prefix="$DBNAME."
  rows=$(client -N -B --database="$DBNAME" -e "SELECT USUARIO_ID, CONTA, LEAST(GREATEST(COALESCE(PERMISSAO, 3), 1), 3),
        IF(ATIVO = 'S', 'S', 'N'), HEX(LOGIN_USER) FROM usuario WHERE CONTA IS NOT NULL ORDER BY USUARIO_ID") ||
    die "não foi possível ler os usuários de $DBNAME"
  local entries
  # The entry whose password changed last comes first (the account's password, which its other
  # entries get): one changed by the account itself reaches only the entry its login matched.
  entries=$(client -N -B -e "SELECT User, Host, COALESCE(JSON_VALUE(Priv, '$.authentication_string'), ''),
        IF(JSON_VALUE(Priv, '$.password_last_changed') = 0, 'Y', 'N'),
        IF(JSON_VALUE(Priv, '$.account_locked') IN ('true', '1'), 'Y', 'N')
      FROM mysql.global_priv
      WHERE COALESCE(JSON_VALUE(Priv, '$.is_role'), 'false') NOT IN ('true', '1') AND LEFT(User, $((${#prefix}))) = $(sql_string "$prefix")
      ORDER BY User, CAST(JSON_VALUE(Priv, '$.password_last_changed') AS INTEGER) DESC, Host") ||
    die "não foi possível ler as contas do servidor"
  local -A hash=() expired=() has_host=() locked=() named=() entry_hash=() entry_expired=()
  local user host auth exp lock
  while IFS=$'\t' read -r user host auth exp lock; do
    [[ -n $user ]] || continue
    has_host["$user@$host"]=1
    locked["$user@$host"]=$lock
    entry_hash["$user@$host"]=$auth
    entry_expired["$user@$host"]=$exp
    [[ -n ${hash[$user]+x} ]] || { hash[$user]=$auth; expired[$user]=$exp; }
  done <<<"$entries"

  local existing="" id conta nivel ativo q
  local -a new_accounts=()
  while IFS=$'\t' read -r id conta nivel ativo login; do
    [[ -n $id ]] || continue
    named[$conta]=1
    q="$(sql_string "$conta")"
    if [[ -z ${hash[$conta]+x} ]]; then
      new_accounts+=("$conta"$'\t'"$nivel"$'\t'"$ativo"$'\t'"$login")
      continue
    fi
    for h in "${hosts[@]}"; do
      if [[ -z ${has_host["$conta@$h"]:-} ]]; then
        existing+="CREATE USER $q@$(sql_string "$h") IDENTIFIED BY PASSWORD $(sql_string "${hash[$conta]}") WITH MAX_USER_CONNECTIONS $ACCOUNT_CONNECTIONS;"$'\n'
        [[ ${expired[$conta]} != Y ]] || existing+="ALTER USER $q@$(sql_string "$h") PASSWORD EXPIRE;"$'\n'
        locked["$conta@$h"]=N
      elif [[ ${entry_hash["$conta@$h"]} != "${hash[$conta]}" || ${entry_expired["$conta@$h"]} != "${expired[$conta]}" ]]; then
        existing+="ALTER USER $q@$(sql_string "$h") IDENTIFIED BY PASSWORD $(sql_string "${hash[$conta]}");"$'\n'
        [[ ${expired[$conta]} != Y ]] || existing+="ALTER USER $q@$(sql_string "$h") PASSWORD EXPIRE;"$'\n'
      fi
      if [[ $ativo == S && ${locked["$conta@$h"]} == Y ]]; then
        existing+="ALTER USER $q@$(sql_string "$h") ACCOUNT UNLOCK;"$'\n'
      elif [[ $ativo != S && ${locked["$conta@$h"]} != Y ]]; then
        existing+="ALTER USER $q@$(sql_string "$h") ACCOUNT LOCK;"$'\n'
      fi
    done
    existing+="CALL vondrel_acertar_papeis($q, $nivel);"$'\n'
  done <<<"$rows"
  # Host entries at other hosts, and accounts of this database that no user names.
  while IFS=$'\t' read -r user host auth exp lock; do
    [[ -n $user ]] || continue
    if [[ -z ${named[$user]:-} ]] || ! printf '%s\n' "${hosts[@]}" | grep -qxF -- "$host"; then
      existing+="DROP USER IF EXISTS $(sql_string "$user")@$(sql_string "$host");"$'\n'
    fi
  done <<<"$entries"
  if [[ -n $existing ]]; then
    client --database="$DBNAME" <<<"$existing" || die "não foi possível acertar as contas dos usuários de $DBNAME"
  fi

  # The new accounts, each with its password, one client run each: the file gets the line of an
  # account once the account is made.
  local line password expire lock_opt written=0
  for line in "${new_accounts[@]}"; do
    IFS=$'\t' read -r conta nivel ativo login <<<"$line"
    login=$(from_hex "$login")
    q="$(sql_string "$conta")"
    expire=" PASSWORD EXPIRE"
    lock_opt=""
    [[ $ativo == S ]] || lock_opt=" ACCOUNT LOCK"
    if ((FRESH_DATABASE)) && [[ $login == admin ]]; then
      password=admin
      ((NETWORK_ACCOUNTS)) || expire=""
    else
      password=$(temporary_password)
    fi
    sql=""
    for h in "${hosts[@]}"; do
      sql+="CREATE USER $q@$(sql_string "$h") IDENTIFIED BY $(sql_string "$password") WITH MAX_USER_CONNECTIONS $ACCOUNT_CONNECTIONS$lock_opt$expire;"$'\n'
    done
    sql+="CALL vondrel_acertar_papeis($q, $nivel);"$'\n'
    client --database="$DBNAME" <<<"$sql" || die "não foi possível criar a conta do usuário $login em $DBNAME"
    if [[ $password != admin || $login != admin ]] && [[ $ativo == S ]]; then
      (
        umask 077
        printf '%s\t%s\n' "$login" "$password" >>"$PROVISIONAL_FILE"
      ) || die "não foi possível gravar $PROVISIONAL_FILE"
      written=1
    fi
  done
  if ((written)); then
    chmod 600 -- "$PROVISIONAL_FILE"
    echo "dbserver.sh: senhas provisórias em $PROVISIONAL_FILE: entregue a cada usuário a sua; o primeiro login pede uma senha nova."
  fi
}

# Writes FOLDER/conexao.cnf (mode 600) and, with a CA, FOLDER/ca.pem for the stations: the server,
# its port, how to check it and the database; no account and no password, each person logs in
# with their own. The file is kept private all the same: whoever may change it may point the till
# at a server of their own. CA_LINE is the ssl-ca value written (default ca.pem, beside the file).
# Prints "changed" when the folder's files changed (so the stations' copies must be replaced).
write_station_folder() {
  local folder=$1 host=$2 port=$3 db=$4 ca=$5 ca_line=${6:-ca.pem} head=${7:-}
  mkdir -p -- "$folder"
  # Without a CA (an install on this machine's own server): TLS all the same, the certificate unchecked.
  local tls_lines="ssl-ca=$ca_line"$'\nssl-verify-server-cert'
  [[ -n $ca ]] || tls_lines=ssl
  [[ -n $head ]] || head="# Connection of a Vondrel station to the shop's database server. Copy this file and ca.pem into
# the station's root folder."
  local new
  new=$(
    cat <<CNF
$head
# It holds no password: each person logs in with their own login and password. Keep it mode 600
# all the same: whoever may change it may point the station at another server. To test it by
# hand, in this folder: mariadb --defaults-file=conexao.cnf -u <database>.<login> -p
[client]
host=$host
port=$port
$tls_lines
default-character-set=utf8mb4

[vondrel]
database=$db
CNF
  )
  local file=$folder/conexao.cnf changed=0
  if [[ ! -e $file ]] || [[ $(<"$file") != "$new" ]]; then
    (
      umask 077
      printf '%s\n' "$new" >"$file.new"
      mv -f -- "$file.new" "$file"
    )
    changed=1
  fi
  chmod 600 -- "$file"
  if [[ $ca_line == ca.pem ]]; then
    if [[ -z $ca ]]; then
      rm -f -- "$folder/ca.pem"
    elif [[ ! -e $folder/ca.pem ]] || ! cmp -s -- "$ca" "$folder/ca.pem"; then
      cp -- "$ca" "$folder/ca.pem.new" && mv -f -- "$folder/ca.pem.new" "$folder/ca.pem"
      changed=1
    fi
    [[ -z $ca ]] || chmod 644 -- "$folder/ca.pem"
  fi
  ((changed)) && echo changed
  return 0
}

# The host the stations reach this server by: the first --name, the machine's name for a wildcard
# address, else the address served.
station_host() {
  if ((${#net_names[@]} > 0)); then
    echo "${net_names[0]}"
  elif is_wildcard "$net_listen"; then
    hostname
  else
    echo "$net_listen"
  fi
}

station_folder() {
  local host
  host=$(station_host)
  local had=0
  [[ -e $STATION_DIR/conexao.cnf ]] && had=1
  local old_password=0
  ((had)) && grep -q '^password=' -- "$STATION_DIR/conexao.cnf" && old_password=1
  local changed
  changed=$(write_station_folder "$STATION_DIR" "$host" "$net_port" "$DBNAME" "$TLS_DIR/ca.pem")
  if ((old_password)); then
    echo "dbserver.sh: $STATION_DIR/conexao.cnf não guarda mais senha: cada pessoa entra com o seu login e a sua senha; copie-o (e ca.pem) de novo para cada estação (o arquivo antigo só indica o servidor; a senha que ele tem não abre mais nada)."
  elif [[ -n $changed ]] && ((had)); then
    echo "dbserver.sh: $STATION_DIR mudou: copie conexao.cnf e ca.pem de novo para cada estação."
  elif ((!had)); then
    echo "dbserver.sh: copie $STATION_DIR/conexao.cnf e $STATION_DIR/ca.pem para a pasta raiz de cada estação."
  fi
}

# True when FILE is this computer's own station file written here (its first line is the mark).
own_station_file_is_ours() {
  local first=""
  [[ -f $1 && ! -L $1 ]] || return 1
  IFS= read -r first <"$1" || true
  [[ $first == "$OWN_STATION_MARK" ]]
}

# While the network is served the program on this computer logs in as each person over TCP, as the
# stations do: the root folder gets a station file of its own (the CA read from DIR/tls), made
# again at each start; a root folder holding a station file of the shop's own is left as it is.
own_station_file() {
  [[ -n $OWN_STATION_FILE ]] || return 0
  if [[ -e $OWN_STATION_FILE || -L $OWN_STATION_FILE ]] && ! own_station_file_is_ours "$OWN_STATION_FILE"; then
    echo "dbserver.sh: $OWN_STATION_FILE já existe e não foi feito por este script: o programa deste computador usa o servidor que ele indica (nada foi mudado nele)."
    return 0
  fi
  write_station_folder "$(dirname -- "$OWN_STATION_FILE")" "$(station_host)" "$net_port" "$DBNAME" "$TLS_DIR/ca.pem" \
    "$(option_value "$TLS_DIR/ca.pem")" "$OWN_STATION_MARK
# dbserver.sh start --listen keeps it while $dir serves the network; a start without --listen
# removes it, and the program here goes back to the server's socket." >/dev/null
}

# Served no longer: the program on this computer goes back to the socket.
own_station_file_gone() {
  [[ -n $OWN_STATION_FILE ]] || return 0
  own_station_file_is_ours "$OWN_STATION_FILE" || return 0
  rm -f -- "$OWN_STATION_FILE"
  echo "dbserver.sh: $OWN_STATION_FILE removido: o programa deste computador volta ao soquete do servidor."
}

# ---------------------------------------------------------------------------------------------
# install: the program's database on a MariaDB server the shop already runs.

# Loopback hosts: the only ones accepted without --ca.
is_loopback_host() {
  [[ $1 == localhost || $1 =~ ^127\.[0-9]+\.[0-9]+\.[0-9]+$ || $1 == ::1 ]]
}

# An option file's value, quoted so any character of a password survives.
option_value() {
  local v=${1//\\/\\\\}
  printf '"%s"' "${v//\"/\\\"}"
}

# The administrator's password: the first line of FILE (refused when others may read it), or asked
# on the terminal without echo. Never from the command line or the environment.
ADMIN_PASSWORD=""
read_admin_password() {
  if [[ -n $opt_admin_password_file ]]; then
    [[ -r $opt_admin_password_file ]] || die "não foi possível ler $opt_admin_password_file"
    local mode
    mode=$(stat -L -c %a -- "$opt_admin_password_file") || die "não foi possível ler $opt_admin_password_file"
    ((8#$mode & 8#077)) &&
      die "O arquivo $opt_admin_password_file guarda a senha do administrador e pode ser lido por outros usuários; use chmod 600."
    IFS= read -r ADMIN_PASSWORD <"$opt_admin_password_file" || [[ -n $ADMIN_PASSWORD ]] ||
      die "$opt_admin_password_file está vazio"
    return 0
  fi
  [[ -t 0 ]] || die "sem terminal para perguntar a senha de $opt_admin: dê-a em --admin-password-file ARQUIVO (modo 600)"
  read -r -s -p "Senha de $opt_admin em $opt_host:$opt_port: " ADMIN_PASSWORD
  echo >&2
}

# Runs statements as the administrator; on failure prints the server's text and returns 1.
admin_sql() {
  mariadb --defaults-file="$CLIENTCNF" "$@"
}

install() {
  [[ -n $opt_host ]] || die "install precisa de --host"
  [[ $opt_host =~ ^[A-Za-z0-9.:-]{1,253}$ ]] || die "--host não é um nome ou endereço: $opt_host"
  [[ -n $opt_admin ]] || die "install precisa de --admin USUÁRIO"
  [[ $opt_admin =~ ^[A-Za-z0-9_.@-]{1,80}$ ]] || die "--admin não é um nome de usuário: $opt_admin"
  if [[ -n $opt_port ]]; then
    is_port "$opt_port" || die "--port não é um número de porta: $opt_port"
    opt_port=$((10#$opt_port))
  else
    opt_port=3306
  fi
  DBNAME=${opt_database:-corvanexdb}
  [[ $DBNAME =~ ^[A-Za-z0-9_]{1,64}$ ]] || die "--database não é um nome de banco: $DBNAME"
  # The server stores names in lower case (lower_case_table_names=1, checked below).
  DBNAME=${DBNAME,,}
  list_migrations
  net_clients=${opt_clients:-%}
  check_clients "$net_clients"
  local out_dir=${opt_out:-./estacao}
  if [[ -n $opt_ca ]]; then
    [[ -r $opt_ca ]] || die "--ca: não foi possível ler $opt_ca"
  else
    is_loopback_host "$opt_host" ||
      die "sem --ca só um servidor deste computador (127.0.0.1, ::1, localhost) é aceito: dê em --ca a autoridade que emitiu o certificado de $opt_host"
  fi
  # The users' temporary passwords go beside the administrator's password file (or to the current
  # folder), never into the folder the stations copy.
  local provisional_dir=.
  [[ -z $opt_admin_password_file ]] || provisional_dir=$(dirname -- "$opt_admin_password_file")
  if [[ $(realpath -m -- "$provisional_dir") == "$(realpath -m -- "$out_dir")" ]]; then
    die "as senhas provisórias dos usuários iriam para $out_dir, a pasta que as estações copiam; rode o install em outra pasta ou dê outra pasta em --out"
  fi
  PROVISIONAL_FILE=$(realpath -m -- "$provisional_dir")/senhas-provisorias-$DBNAME.txt
  read_admin_password
  local hp="$opt_host:$opt_port"

  # The administrator's connection: a private option file, TLS verified against --ca.
  INSTALL_WORK=$(umask 077 && mktemp -d "${TMPDIR:-/tmp}/dbserver-install.XXXXXX") ||
    die "não foi possível criar uma pasta temporária"
  trap 'rm -rf -- "$INSTALL_WORK"' EXIT
  CLIENTCNF=$INSTALL_WORK/admin.cnf
  (
    umask 077
    {
      echo "[client]"
      echo "host=$opt_host"
      echo "port=$opt_port"
      echo "protocol=TCP"
      echo "user=$opt_admin"
      echo "password=$(option_value "$ADMIN_PASSWORD")"
      echo "default-character-set=utf8mb4"
      echo "connect-timeout=10"
      if [[ -n $opt_ca ]]; then
        echo "ssl-ca=$(realpath -- "$opt_ca")"
        echo "ssl-verify-server-cert"
      else
        echo "ssl"
      fi
    } >"$CLIENTCNF"
  )
  local out
  if ! out=$(admin_sql -N -B -e "SELECT CONCAT(@@lower_case_table_names, ' ', COALESCE((SELECT VARIABLE_VALUE
      FROM information_schema.SESSION_STATUS WHERE VARIABLE_NAME = 'SSL_VERSION'), ''))" 2>&1); then
    if [[ $out == *"doesn't support"* || $out == *"not support"* || $out == *"SSL is required"* ]]; then
      die "o servidor em $hp não oferece conexão segura (TLS); configure ssl_cert e ssl_key no servidor."
    fi
    [[ $out != *"TLS/SSL error"* ]] || die "a conexão segura (TLS) com o servidor em $hp falhou: $out"
    die "não foi possível entrar no servidor em $hp como $opt_admin: $out"
  fi
  local lctn=${out%% *} tls=${out#* }
  [[ -n $tls ]] || die "o servidor em $hp não oferece conexão segura (TLS); configure ssl_cert e ssl_key no servidor."
  if [[ $lctn != 1 ]]; then
    die "o servidor em $hp diferencia maiúsculas nos nomes de tabelas (lower_case_table_names=$lctn); o programa precisa de lower_case_table_names=1 na seção [mysqld] da configuração do servidor. Ajuste e reinicie o servidor."
  fi

  # With the binary log on, the program's functions are created only when the server trusts their
  # creators (SUPER does not help for them), and the numbering sequence is logged by rows only:
  # statement logging would fail every save.
  local binlog
  binlog=$(admin_sql -N -B -e "SELECT @@log_bin, @@binlog_format, @@log_bin_trust_function_creators" 2>&1) ||
    die "não foi possível consultar o servidor em $hp: $binlog"
  local log_bin format trust
  read -r log_bin format trust <<<"$binlog"
  if [[ $log_bin == 1 && $format == STATEMENT ]]; then
    die "o servidor em $hp grava o log binário em STATEMENT; o programa precisa de ROW ou MIXED (binlog_format). Ajuste binlog_format na seção [mysqld] da configuração do servidor e reinicie-o; nada foi mudado."
  fi
  if [[ $log_bin == 1 && $trust != 1 ]]; then
    die "o servidor em $hp tem o log binário ligado e não cria as funções do programa sem log_bin_trust_function_creators=1; ponha essa linha na seção [mysqld] da configuração do servidor e reinicie-o; nada foi mudado."
  fi

  # The administrator must create users and grant: checked before anything is written.
  local rights
  rights=$(admin_sql -N -B -e "SELECT PRIVILEGE_TYPE, IS_GRANTABLE FROM information_schema.USER_PRIVILEGES
      WHERE GRANTEE = CONCAT('''', SUBSTRING_INDEX(CURRENT_USER(), '@', 1), '''@''',
                             SUBSTRING_INDEX(CURRENT_USER(), '@', -1), '''')
      UNION ALL SELECT PRIVILEGE_TYPE, IS_GRANTABLE FROM information_schema.SCHEMA_PRIVILEGES
      WHERE GRANTEE = CONCAT('''', SUBSTRING_INDEX(CURRENT_USER(), '@', 1), '''@''',
                             SUBSTRING_INDEX(CURRENT_USER(), '@', -1), '''')
        AND '$DBNAME' LIKE TABLE_SCHEMA" 2>&1) || die "não foi possível ler os direitos de $opt_admin: $rights"
  local missing=()
  grep -q "^CREATE USER" <<<"$rights" || missing+=("CREATE USER")
  grep -q $'\tYES$' <<<"$rights" || missing+=("GRANT OPTION")
  ((${#missing[@]} == 0)) ||
    die "o administrador $opt_admin em $hp não tem o direito ${missing[*]}, necessário para criar as contas dos usuários; nada foi criado."
  # The users' accounts are read and kept from the server's own tables of accounts and roles.
  admin_sql -e "SELECT 1 FROM mysql.global_priv LIMIT 0; SELECT 1 FROM mysql.roles_mapping LIMIT 0" >/dev/null 2>&1 ||
    die "o administrador $opt_admin em $hp não pode ler mysql.global_priv e mysql.roles_mapping, onde ficam as contas dos usuários e os seus papéis; dê-lhe SELECT nessas tabelas. Nada foi criado."
  # A role of the levels that exists already (made by another administrator) is given to the users
  # only by one who holds it WITH ADMIN OPTION; one that does not exist yet is made by this one,
  # who then holds it so.
  local roles
  roles=$(admin_sql -N -B -e "SELECT r.User FROM mysql.global_priv r
      WHERE r.Host = '' AND r.User IN ('$DBNAME#nivel1', '$DBNAME#nivel2', '$DBNAME#nivel3', '$DBNAME#leitura')
        AND NOT EXISTS (SELECT 1 FROM information_schema.APPLICABLE_ROLES a
                         WHERE a.ROLE_NAME = r.User AND a.IS_GRANTABLE = 'YES')
      ORDER BY r.User" 2>&1) || die "não foi possível ler os papéis do servidor em $hp: $roles"
  if [[ -n $roles ]]; then
    die "o administrador $opt_admin em $hp não tem com WITH ADMIN OPTION os papéis ${roles//$'\n'/ }, que outro administrador criou, e não pode dá-los aos usuários; rode o install com esse administrador ou dê-lhe os papéis (GRANT 'papel' TO $opt_admin WITH ADMIN OPTION). Nada foi criado."
  fi

  # The database: created and loaded as a fresh private one, or brought up to date; a database of
  # that name holding anybody else's tables or other objects is left alone (database_verdict).
  local state
  state=$(db_state 2>&1) || die "não foi possível ler os bancos do servidor em $hp: $state"
  local created=0 load=0
  if [[ $state == -1 ]]; then
    out=$(admin_sql -e "CREATE DATABASE \`$DBNAME\` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci" 2>&1) ||
      die "não foi possível criar o banco $DBNAME em $hp: $out"
    created=1
    load=1
  else
    local facts tables objects versioned full
    facts=$(database_facts) || die "não foi possível ler $DBNAME"
    read -r tables objects versioned full <<<"$facts"
    case $(database_verdict "$tables" "$objects" "$versioned" "$full") in
      carregar) load=1 ;;
      recusar) die "o banco $DBNAME em $hp tem tabelas e não é do programa; nada foi alterado. Dê outro nome em --database." ;;
    esac
  fi
  if ((load)); then
    local file
    while IFS= read -r file || [[ -n $file ]]; do
      file=${file%%#*}
      file=${file//[[:space:]]/}
      [[ -n $file ]] || continue
      if ! out=$(admin_sql --database="$DBNAME" <"$SCHEMA_DIR/$file" 2>&1); then
        ((created)) && admin_sql -e "DROP DATABASE IF EXISTS \`$DBNAME\`" >/dev/null 2>&1
        die "a carga de $file em $DBNAME falhou: $out"
      fi
    done <"$SCHEMA_DIR/load-order.txt"
    DB_VERSION=""
    FRESH_DATABASE=1
    echo "dbserver.sh: $DBNAME criado em $hp"
  else
    DB_VERSION=$state
  fi
  migrate

  # The accounts earlier versions shared among the stations go.
  local user drop=""
  for user in "${OLD_SHARED_ACCOUNTS[@]}"; do
    local hosts h
    hosts=$(admin_sql -N -B -e "SELECT host FROM mysql.user WHERE user = $(sql_string "$user")" 2>&1) ||
      die "não foi possível ler as contas de $user em $hp: $hosts"
    while IFS= read -r h; do
      [[ -n $h ]] || continue
      drop+="DROP USER IF EXISTS $(sql_string "$user")@$(sql_string "$h");"$'\n'
    done <<<"$hosts"
  done
  if [[ -n $drop ]] && ! out=$(admin_sql <<<"$drop" 2>&1); then
    die "não foi possível apagar as contas antigas das estações (${OLD_SHARED_ACCOUNTS[*]}) em $hp: $out"
  fi
  # The levels' roles and the users' accounts, at the stations' pattern.
  if accounts_migrated; then
    program_roles
    # The administrator passes the routines' level checks, as root does on the private server.
    out=$(admin_sql --database="$DBNAME" -e "INSERT IGNORE INTO vondrel_administradores (CONTA) VALUES ($(sql_string "$opt_admin"))" 2>&1) ||
      die "não foi possível registrar o administrador $opt_admin em $DBNAME: $out"
    NETWORK_ACCOUNTS=1
    user_accounts "$net_clients"
  fi
  # Last, once everything it points at is there.
  write_station_folder "$out_dir" "$opt_host" "$opt_port" "$DBNAME" "$opt_ca" >/dev/null
  echo "dbserver.sh: copie $out_dir/conexao.cnf${opt_ca:+ e $out_dir/ca.pem} para a pasta raiz de cada estação (sem senha: cada pessoa entra com o seu login)."
}

start() {
  [[ $DBNAME =~ ^[A-Za-z0-9_]+$ ]] || die "nome de banco inválido: $DBNAME"
  # The server stores names in lower case (lower_case_table_names=1): CORVANEX_DB_NAME in another
  # case names the same database, its marker and its grants.
  DBNAME=${DBNAME,,}
  list_migrations
  check_buffer_pool_variable
  if [[ -n $opt_standby_of ]]; then
    ((!fresh)) || usage
    start_standby
    return
  fi
  resolve_network
  load_role
  check_role_choice
  # Unix socket paths are limited to 107 bytes.
  ((${#SOCKET} <= 107)) || die "o caminho do soquete é longo demais (${#SOCKET} bytes): $SOCKET"
  if ((fresh)); then
    stop_server
    remove_dir
    role="" role_server_id="" role_primary=""
    ((!opt_primary)) || role=primario
  fi
  # The socket lets anyone who reaches it log in as root with the fixed password: the folder that
  # holds it (and the data) is its owner's alone. A folder made by an older version is tightened
  # here too, also under a server that already runs.
  [[ ! -e $dir || -d $dir ]] || die "$dir não foi usado: não é uma pasta"
  mkdir -p -- "$dir"
  if [[ -n $(ls -A -- "$dir") ]] && ! own_dir; then
    die "$dir não foi usado: tem outros arquivos e não é uma pasta de banco de dados deste programa"
  fi
  touch -- "$MARKER"
  chmod 700 -- "$dir" || die "não foi possível tornar $dir privada"
  [[ -z $net_listen ]] || prepare_tls
  [[ $role != primario ]] || write_role
  if server_pid >/dev/null; then
    # Served another way than now asked (the network, the role): the server starts again with the
    # new choice. A certificate made anew reaches a server that runs on as it is.
    local launched="" wanted
    [[ -r $LAUNCHED ]] && launched=$(<"$LAUNCHED")
    wanted=$(
      network_args
      role_args
    )
    if [[ $launched != "$wanted" ]]; then
      stop_server
    elif ((TLS_CHANGED)); then
      client -e "FLUSH SSL" || die "o servidor não aceitou o certificado novo"
    fi
  fi
  if ! server_pid >/dev/null; then
    [[ -d $DATA/mysql ]] || init_data
    launch
  fi
  if [[ -n $net_listen ]]; then
    write_netconf
  else
    rm -f -- "$NETCONF"
  fi
  secure_root
  if [[ $role == reserva ]]; then
    # A standby writes nothing of its own: the schema, the roles and the accounts come from its
    # primary, as they change there.
    standby_station_folder
    own_station_file
    return 0
  fi
  root_accounts
  create_database
  migrate
  if accounts_migrated; then
    program_roles
    local account_host_list=()
    mapfile -t account_host_list < <(account_hosts)
    PROVISIONAL_FILE=$dir/senhas-provisorias-$DBNAME.txt
    [[ -z $net_listen ]] || NETWORK_ACCOUNTS=1
    user_accounts "${account_host_list[@]}"
  fi
  drop_shared_accounts
  if [[ -n $net_listen ]]; then
    station_folder
    own_station_file
  else
    own_station_file_gone
  fi
  [[ $role != primario ]] || primary_for_standby
}

stop_server() {
  local pid
  pid=$(server_pid) || return 0
  if ! { [[ -r $CLIENTCNF ]] && mariadb-admin --defaults-file="$CLIENTCNF" shutdown >/dev/null 2>&1; }; then
    kill -TERM "$pid" 2>/dev/null || true
  fi
  local tries=$((WAIT_SECONDS * 2 * 10))
  while alive "$pid"; do
    ((--tries > 0)) || die "o servidor (pid $pid) não parou em $((WAIT_SECONDS * 2)) s"
    sleep 0.1
  done
}

# The routines and triggers of db/schema.sql, as the client reads them: each statement of its
# "DELIMITER //" blocks that creates a procedure, a function or a trigger, comments and all.
schema_routines() {
  awk '
    /^DELIMITER \/\/[[:space:]]*$/ { block = 1; statement = ""; next }
    /^DELIMITER ;[[:space:]]*$/ { block = 0; next }
    !block { next }
    { statement = statement $0 "\n" }
    /\/\/[[:space:]]*$/ {
      if (statement ~ /(^|\n)CREATE +(OR +REPLACE +)?(PROCEDURE|FUNCTION|TRIGGER) /) printf "%s", statement
      statement = ""
    }' "$SCHEMA_DIR/schema.sql"
}

# Makes the routines and triggers of database $1 those of db/schema.sql: any there are dropped
# first (a backup of an older version's tool may carry them), then each is created. The tables
# must be at the schema's version (migrate).
load_schema_routines() {
  local db=$1 routines drops
  routines=$(schema_routines)
  [[ $routines == *CREATE* ]] || die "não há rotinas nem gatilhos em $SCHEMA_DIR/schema.sql"
  drops=$(client -N -B -e "SELECT CONCAT('DROP ', ROUTINE_TYPE, ' IF EXISTS \`', ROUTINE_NAME, '\`;')
        FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = '$db'
      UNION ALL SELECT CONCAT('DROP TRIGGER IF EXISTS \`', TRIGGER_NAME, '\`;')
        FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = '$db'") ||
    die "não foi possível ler as rotinas de $db"
  printf '%s\nDELIMITER //\n%s\nDELIMITER ;\n' "$drops" "$routines" | client --database="$db"
}

# The last authorised document of model $2 (65 NFC-e, 55 NF-e) in database $1: the highest number
# among the notes the authority accepted (EMITIDA 'S', or 'C' cancelled afterwards, which keeps its
# number at the authority), as "nº <n>, série <s>", or "nenhuma".
last_authorised() {
  local db=$1 model=$2 row
  row=$(client -N -B -e "SELECT NUMERO, COALESCE(SERIE, 0) FROM \`$db\`.nfe_dados
      WHERE MODELO = $model AND EMITIDA IN ('S', 'C') ORDER BY NUMERO DESC, NFE_DADOS_ID DESC LIMIT 1" 2>/dev/null) ||
    row=""
  if [[ $row =~ ^([0-9]+)$'\t'([0-9]+)$ ]]; then
    echo "nº ${BASH_REMATCH[1]}, série ${BASH_REMATCH[2]}"
  else
    echo nenhuma
  fi
}

# The main tables whose row counts a restore prints; nfe_xml is the archive of fiscal documents.
readonly RESTORE_COUNTED_TABLES=(cadastro produto nota movimento movimento_estoque financeiro nfe_dados usuario nfe_xml)

# Prints "<table>: <rows>" for each of RESTORE_COUNTED_TABLES in database $1.
print_counts() {
  local db=$1 table rows
  for table in "${RESTORE_COUNTED_TABLES[@]}"; do
    if rows=$(client -N -B -e "SELECT COUNT(*) FROM \`$db\`.\`$table\`" 2>/dev/null); then
      echo "$table: $rows"
    else
      echo "$table: (sem a tabela)"
    fi
  done
}

# The dump's text of backup file $1: inflated when the restore found it compressed.
dump_text() {
  if ((RESTORE_COMPRESSED)); then
    gzip -dc -- "$1"
  else
    cat -- "$1"
  fi
}

# Refuses backup file $1 before anything is written unless it is a whole dump of the program's
# tool of at most one database. Sets RESTORE_COMPRESSED.
check_backup_file() {
  local file=$1
  [[ -f $file && -r $file ]] || die "não foi possível ler o arquivo $file"
  # The exit backup is the dump through gzip (backupDDMMYYYY.sql.gz): read through gzip, it is
  # checked and loaded as a plain dump is.
  RESTORE_COMPRESSED=0
  [[ $file == *.gz ]] && RESTORE_COMPRESSED=1
  # The dump tool's header opens the file (after a sandbox-mode comment in newer versions), and
  # its last line says it completed: a cut dump would restore part of the shop without a word.
  local first last
  if ((RESTORE_COMPRESSED)); then
    # A compressed file cut short (or not gzip at all) fails to inflate to its end: the backup did
    # not end, whatever its first lines say.
    last=$(gzip -dc -- "$file" 2>/dev/null | tail -n 3) || die "O arquivo $file está incompleto: o backup não terminou."
    # head stops reading early: the pipe's status says nothing here.
    first=$(gzip -dc -- "$file" 2>/dev/null | head -n 300 | grep -v -E "$ARCHIVE_HEADER_LINES" 2>/dev/null | head -n 5 || true)
  else
    first=$(head -n 300 -- "$file" | grep -v -E "$ARCHIVE_HEADER_LINES" 2>/dev/null | head -n 5 || true)
    last=$(tail -n 3 -- "$file")
  fi
  grep -qE '^-- (MariaDB|MySQL) dump ' <<<"$first" || die "O arquivo $file não é um backup do banco."
  grep -q '^-- Dump completed' <<<"$last" || die "O arquivo $file está incompleto: o backup não terminou."
  local databases
  databases=$(dump_text "$file" | grep -c '^CREATE DATABASE ' || true)
  ((databases <= 1)) || die "O arquivo $file traz mais de um banco; restaure-o à mão."
  check_archive_files "$file"
}

# The exit backup's daily file opens with comment lines naming the archive files that hold the
# documents' archive (nfe_xml) up to its highest id M, with their SHA-256 (app/backup_saida.h):
#   -- arquivo-xml-ate: M
#   -- arquivo-xml: <sha256>  arquivo-xml-DDMMYYYY-<first>-<last>.sql.gz
# Other lines of that header start with "-- Backup de saída:".
readonly ARCHIVE_HEADER_LINES='^-- (Backup de saída:|arquivo-xml)'
readonly ARCHIVE_NAME='^arquivo-xml-[0-9]{8}-[0-9]{1,18}-[0-9]{1,18}(-[0-9]+)?\.sql\.gz$'

# Reads the header of daily file $1 into RESTORE_XML_UNTIL (empty for a backup that carries the
# archive's rows itself: a manual backup, an exit backup of an earlier version) and the archive
# files' names and SHA-256 (RESTORE_XML_FILES, RESTORE_XML_SHAS), and checks each of them in the
# file's folder before anything is written: a missing one, or one whose SHA-256 differs, is refused
# with its name.
check_archive_files() {
  local file=$1 header line folder
  RESTORE_XML_UNTIL=""
  RESTORE_XML_FILES=()
  RESTORE_XML_SHAS=()
  header=$(dump_text "$file" 2>/dev/null | head -n 300 | grep -E "$ARCHIVE_HEADER_LINES" || true)
  while IFS= read -r line; do
    if [[ $line =~ ^--\ arquivo-xml-ate:\ ([0-9]{1,18})$ ]]; then
      RESTORE_XML_UNTIL=${BASH_REMATCH[1]}
    elif [[ $line =~ ^--\ arquivo-xml:\ ([0-9a-f]{64})\ \ (.+)$ ]]; then
      local sha=${BASH_REMATCH[1]} name=${BASH_REMATCH[2]}
      [[ $name =~ $ARCHIVE_NAME ]] || die "O arquivo $file nomeia um arquivo de documentos inválido: $name; nada foi restaurado."
      RESTORE_XML_SHAS+=("$sha")
      RESTORE_XML_FILES+=("$name")
    fi
  done <<<"$header"
  [[ -n $RESTORE_XML_UNTIL ]] || return 0
  folder=$(dirname -- "$(realpath -- "$file")")
  local i name sum
  for i in "${!RESTORE_XML_FILES[@]}"; do
    name=${RESTORE_XML_FILES[$i]}
    [[ -f $folder/$name && -r $folder/$name ]] ||
      die "O arquivo de documentos $name que este backup usa não está em $folder; nada foi restaurado."
    sum=$(sha256sum -- "$folder/$name" | cut -d ' ' -f 1) || die "não foi possível ler o arquivo $folder/$name"
    [[ $sum == "${RESTORE_XML_SHAS[$i]}" ]] ||
      die "O arquivo de documentos $name foi alterado depois do backup (SHA-256 diferente); nada foi restaurado."
    RESTORE_XML_FILES[$i]=$folder/$name
  done
}

# Loads the archive files check_archive_files found into database $1, in id order, as the bytes
# they hold: the client reads and writes them in the binary character set, as the dump wrote
# them. Rows above the daily file's M (none, as the program writes them) are not kept. $2 is the
# file for the client's errors.
load_archive_files() {
  local db=$1 errors=$2 name
  [[ -n $RESTORE_XML_UNTIL ]] || return 0
  for name in "${RESTORE_XML_FILES[@]}"; do
    gzip -dc -- "$name" | client --database="$db" --default-character-set=binary --max-allowed-packet=1G 2>"$errors" ||
      return 1
  done
  client --database="$db" -e "DELETE FROM nfe_xml WHERE NFE_XML_ID > $RESTORE_XML_UNTIL" 2>"$errors"
}

# A document near the archive's 16 MB cap makes an INSERT longer than itself (escaped, or twice
# itself in hexadecimal): while a backup loads, the server takes statements up to its own maximum,
# and its earlier limit is put back afterwards (restore_cleanup too, on a failure).
raise_packet_limit() {
  RESTORE_PACKET=$(client -N -B -e "SELECT @@GLOBAL.max_allowed_packet") || die "não foi possível consultar o servidor"
  client -e "SET GLOBAL max_allowed_packet = 1073741824" || die "não foi possível consultar o servidor"
}
put_back_packet_limit() {
  [[ -n ${RESTORE_PACKET:-} ]] || return 0
  client -e "SET GLOBAL max_allowed_packet = $RESTORE_PACKET" >/dev/null 2>&1 || true
  RESTORE_PACKET=""
}

# True when database $1 exists (names are stored in lower case: lower_case_table_names=1).
database_exists() {
  local exists
  exists=$(client -N -B -e "SELECT COUNT(*) FROM information_schema.schemata WHERE schema_name = LOWER('$1')") ||
    die "não foi possível consultar o servidor"
  [[ $exists != 0 ]]
}

# Gives database $2, just loaded from backup file $1 and brought to the schema's version, an
# identity of its own (a restored copy is not the database the stations knew, although it holds its
# rows) and records the backup's last authorised number of each model and series, the numbers
# after which notes may be missing: each series the shop numbers is recorded, 0 when the backup
# holds no authorised note of it (every note of that series may be missing). A note without series,
# or of series 0, is of series 1, as the numbering counts it. One transaction.
record_restore() {
  local file=$1 db=$2 name
  name=$(realpath -s -- "$file")
  client --database="$db" <<SQL
START TRANSACTION;
INSERT INTO identidade_banco (ID, IDENTIDADE, CRIADO_EM, ORIGEM) VALUES (1, UUID(), NOW(), 'restaurado')
  ON DUPLICATE KEY UPDATE IDENTIDADE = VALUES(IDENTIDADE), CRIADO_EM = VALUES(CRIADO_EM), ORIGEM = VALUES(ORIGEM);
INSERT INTO restauracao_registro (DATA, ARQUIVO, MODELO, SERIE, ULTIMO_NUMERO)
  SELECT NOW(), LEFT($(sql_string "$name"), 255), MODELO, SERIE, MAX(NUMERO)
    FROM (SELECT MODELO, IF(COALESCE(SERIE, 0) = 0, 1, SERIE) AS SERIE, NUMERO FROM nfe_dados
           WHERE MODELO IN (55, 65) AND EMITIDA IN ('S', 'C')
          UNION ALL
          SELECT MODELO, IF(COALESCE(SERIE, 0) = 0, 1, SERIE), 0 FROM nfe_info WHERE MODELO IN (55, 65)) n
   GROUP BY MODELO, SERIE ORDER BY MODELO, SERIE;
COMMIT;
SQL
}

# Loads backup file $1 (checked by check_backup_file) into database $2, made empty a moment ago,
# and makes it whole: the migrations up to the schema's version, the routines and triggers of
# db/schema.sql, a new identity and the record of the restore. A failure stops with the server's
# text and "<file> ... falhou; $3": the caller's trap drops the half-loaded database.
load_backup() {
  local file=$1 db=$2 nothing=$3 errors
  errors=$(mktemp)
  RESTORE_LOAD_ERRORS=$errors
  raise_packet_limit
  # The manual backup's CREATE DATABASE and USE of its own database come before its first table;
  # they are dropped, so everything lands in the new database. A collation switch the tool writes
  # around routines names the original database: it is pointed at the new one.
  # The file is read through a pipe, so a gzip that fails midway fails the load (pipefail).
  if ! dump_text "$file" | awk -v target="$db" '
      /^ALTER DATABASE `[^`]*` / { sub(/^ALTER DATABASE `[^`]*`/, "ALTER DATABASE `" target "`") }
      body { print; next }
      /^CREATE DATABASE / { next }
      /^USE `[^`]*`;$/ { body = 1; next }
      /^(DROP TABLE|CREATE TABLE|LOCK TABLES|INSERT INTO) / { body = 1 }
      { print }' |
    client --database="$db" --max-allowed-packet=1G 2>"$errors"; then
    # The client repeats the failing statement, which may be a megabyte of rows: its error only.
    grep -E '^ERROR ' "$errors" | cut -c 1-500 >&2 || true
    rm -f -- "$errors"
    die "a restauração de $file falhou; $nothing"
  fi
  if ! load_archive_files "$db" "$errors"; then
    grep -E '^ERROR ' "$errors" | cut -c 1-500 >&2 || true
    rm -f -- "$errors"
    die "a restauração dos arquivos de documentos de $file falhou; $nothing"
  fi
  put_back_packet_limit
  # A whole dump of some other database is no backup of the shop's: it is refused before the
  # migrations would try to reshape it.
  DBNAME=$db
  local facts tables objects versioned full
  facts=$(database_facts) || die "não foi possível ler as tabelas carregadas de $file; $nothing"
  read -r tables objects versioned full <<<"$facts"
  if [[ $(database_verdict "$tables" "$objects" "$versioned" "$full") != adotar ]]; then
    rm -f -- "$errors"
    die "O arquivo $file não é um backup do banco deste programa; $nothing"
  fi
  # The program's backups hold the tables alone (a station may not read the routines' bodies nor
  # the triggers): the routines and triggers come from db/, at the version of these scripts, so a
  # backup of an older version is brought up to it first, as a start would.
  DB_VERSION=""
  migrate
  load_schema_routines "$db" 2>"$errors" || {
    cut -c 1-500 "$errors" >&2
    rm -f -- "$errors"
    die "não foi possível criar as rotinas e os gatilhos de $SCHEMA_DIR/schema.sql; $nothing"
  }
  record_restore "$file" "$db" 2>"$errors" || {
    cut -c 1-500 "$errors" >&2
    rm -f -- "$errors"
    die "não foi possível registrar a restauração de $file; $nothing"
  }
  rm -f -- "$errors"
}

# What a restore prints at its end about database $1: its row counts, and the last authorised notes
# it holds, since notes the authority accepted after the backup was made are not in it: their
# numbers would be taken again, and the authority refuses them as duplicates.
restore_report() {
  local db=$1
  print_counts "$db"
  echo "Atenção: notas autorizadas depois deste backup não estão no banco restaurado (última NFC-e do backup: $(last_authorised "$db" 65); última NF-e: $(last_authorised "$db" 55)). Antes de emitir, recupere-as em NFC-e → Notas a recuperar: o login de cada estação guarda no banco os arquivos dela."
}

# The server's own databases, never replaced.
readonly SYSTEM_DATABASES=" mysql information_schema performance_schema sys "

# Shows database $1 as it stands and asks the operator to type its name to replace it by backup
# file $2; anything else, or the end of the input, ends the restore with nothing changed.
confirm_replace() {
  local target=$1 file=$2 answer=""
  echo "O banco $target tem hoje:"
  print_counts "$target"
  echo "Última NFC-e autorizada: $(last_authorised "$target" 65); última NF-e autorizada: $(last_authorised "$target" 55)."
  printf 'Substituir o banco %s pelo backup %s? Digite o nome do banco para confirmar: ' "$target" "$file"
  local status=0
  IFS= read -r answer || status=$?
  # Typed on a terminal, the answer ended the line; read from a file or a pipe, it did not.
  [[ -t 0 ]] || echo
  # A last line without its line break (status 1) still counts; a line break typed on Windows does not.
  answer=${answer%$'\r'}
  if [[ $answer != "$target" ]]; then
    echo "Nada foi alterado." >&2
    exit 1
  fi
}

# Writes the safety copy of database $1 before it is replaced,
# DIR/antes-da-restauracao-<name>-<yyyymmdd-hhmmss>.sql.gz, dumped as the program's exit backup
# dumps (one consistent read inside a transaction, so nothing is locked; blobs in hexadecimal, so
# the archive's bytes come back whole; the tables alone, since a restore makes the routines and
# triggers from db/), its owner's alone from the first byte, and prints its path. The dump goes to a
# partial file renamed only when the dump and the compression ended well and the dump says it
# completed: a failure (the dump tool, a full disk) removes it and stops with nothing changed.
safety_dump() {
  local db=$1 file partial errors status=0
  file=$dir/antes-da-restauracao-$db-$(date +%Y%m%d-%H%M%S).sql.gz
  partial=$dir/.${file##*/}.parcial
  [[ ! -e $file ]] || die "a cópia de segurança $file já existe; nada foi alterado"
  errors=$(mktemp)
  (
    umask 077
    mariadb-dump --defaults-file="$CLIENTCNF" --single-transaction --hex-blob -c -e --skip-routines --skip-triggers \
      -- "$db" | gzip -1 -c >"$partial"
  ) 2>"$errors" || status=$?
  if ((status == 0)) && ! gzip -dc -- "$partial" 2>/dev/null | tail -n 1 | grep -q '^-- Dump completed'; then
    status=1
  fi
  if ((status == 0)) && ! mv -n -- "$partial" "$file"; then
    status=1
  fi
  if ((status != 0)) || [[ ! -e $file ]]; then
    rm -f -- "$partial"
    cut -c 1-500 "$errors" >&2
    rm -f -- "$errors"
    die "não foi possível gravar a cópia de segurança do banco $db em $file; nada foi alterado."
  fi
  rm -f -- "$errors"
  echo "$file"
}

# The statements that move every table (and sequence) of database $1 into database $2.
move_tables() {
  local from=$1 to=$2 tables
  tables=$(client -N -B -e "SELECT table_name FROM information_schema.tables WHERE table_schema = '$from'
      ORDER BY table_name") || return 1
  [[ -n $tables ]] || return 0
  local table sep=""
  while IFS= read -r table; do
    printf '%s`%s`.`%s` TO `%s`.`%s`' "$sep" "$from" "$table" "$to" "$table"
    sep=", "
  done <<<"$tables"
}

# The statements that drop every trigger of database $1.
drop_triggers() {
  client -N -B -e "SELECT CONCAT('DROP TRIGGER IF EXISTS \`$1\`.\`', TRIGGER_NAME, '\`;')
      FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = '$1'"
}

# How long the swap waits for a table another connection holds (CORVANEX_RESTORE_LOCK_SECONDS, for
# the tests).
readonly SWAP_LOCK_SECONDS=${CORVANEX_RESTORE_LOCK_SECONDS:-20}

# Puts the tables of database $2 (loaded and whole) in the place of those of database $1, moving
# these to the empty database $3, in one RENAME TABLE: the server makes all of it or none. A table
# with triggers cannot change database, so the triggers of both go first; then $1 gets the
# routines and triggers of db/schema.sql. A failure before or at the rename puts $1's own triggers
# back; one after it moves the tables back and puts $1's own routines and triggers back. Either way
# $1 is left as it was and this stops. $4 is the file for the server's errors, $5 the safety copy.
swap_tables() {
  local live=$1 scratch=$2 hold=$3 errors=$4 safety=$5
  local own rename_out rename_in
  # The live routines and triggers as they are, to put back if the swap fails.
  own=$(mariadb-dump --defaults-file="$CLIENTCNF" --no-data --no-create-info --routines --triggers \
    --skip-comments -- "$live" 2>"$errors") || {
    cut -c 1-500 "$errors" >&2
    die "não foi possível ler as rotinas e os gatilhos do banco $live; nada foi alterado."
  }
  local drops_scratch drops_live
  drops_scratch=$(drop_triggers "$scratch") && drops_live=$(drop_triggers "$live") &&
    rename_out=$(move_tables "$live" "$hold") && rename_in=$(move_tables "$scratch" "$live") ||
    die "não foi possível ler as tabelas dos bancos $live e $scratch; nada foi alterado."
  [[ -n $rename_in ]] || die "o backup não trouxe tabelas; nada foi alterado."
  local rename="RENAME TABLE ${rename_out:+$rename_out, }$rename_in;"
  # A station still in a transaction on a table holds it: rather than wait for it, the swap fails
  # and changes nothing.
  if ! printf 'SET SESSION lock_wait_timeout = %d;\n%s\n%s\n%s\n' "$SWAP_LOCK_SECONDS" "$drops_scratch" \
    "$drops_live" "$rename" | client 2>"$errors"; then
    cut -c 1-500 "$errors" >&2
    # The rename made nothing: the live triggers dropped are made again (waiting for the tables
    # as long as it takes).
    put_back_routines "$live" "$own" "$errors" ||
      die "a troca das tabelas falhou e os gatilhos do banco $live não puderam ser refeitos; os dados não foram alterados. Rode a restauração de novo com o programa fechado em todas as estações."
    die "a troca das tabelas falhou (o programa está aberto em alguma estação?); nada foi alterado no banco $live."
  fi
  if ! load_schema_routines "$live" 2>"$errors"; then
    cut -c 1-500 "$errors" >&2
    local back_out back_in
    if back_out=$(move_tables "$live" "$scratch") && back_in=$(move_tables "$hold" "$live") &&
      drops_live=$(drop_triggers "$live") &&
      printf '%s\nRENAME TABLE %s%s;\n' "$drops_live" "${back_out:+$back_out, }" "$back_in" | client 2>>"$errors"; then
      put_back_routines "$live" "$own" "$errors" ||
        die "não foi possível criar as rotinas e os gatilhos de $SCHEMA_DIR/schema.sql no banco $live; as tabelas voltaram, mas as rotinas e os gatilhos anteriores não puderam ser refeitos. Rode a restauração de novo com o programa fechado em todas as estações."
      die "não foi possível criar as rotinas e os gatilhos de $SCHEMA_DIR/schema.sql no banco $live; as tabelas voltaram, nada foi alterado."
    fi
    RESTORE_KEEP_HOLD=1
    die "não foi possível criar as rotinas e os gatilhos no banco $live nem devolver as tabelas: as tabelas anteriores estão no banco $hold, e a cópia de segurança $safety guarda o banco anterior."
  fi
}

# Makes the routines and triggers of database $1 those of $2 (the dump tool's text of them) again,
# its triggers dropped first; the server's errors are added to file $3.
put_back_routines() {
  local db=$1 own=$2 errors=$3 drops
  drops=$(drop_triggers "$db") || return 1
  printf '%s\n%s\n' "$drops" "$own" | client --database="$db" 2>>"$errors"
}

# Drops, on the way out of a restore, the databases it made that are still there (RESTORE_DROP) and
# its temporary files; the holding database of a replace is kept when it holds the only copy of
# the tables it took (RESTORE_KEEP_HOLD).
restore_cleanup() {
  put_back_packet_limit
  local db
  for db in "${RESTORE_DROP[@]}"; do
    [[ -n $db ]] || continue
    [[ $db == "${RESTORE_HOLD:-}" ]] && ((RESTORE_KEEP_HOLD)) && continue
    client -e "DROP DATABASE IF EXISTS \`$db\`" >/dev/null 2>&1 || true
  done
  [[ -z ${RESTORE_LOAD_ERRORS:-} ]] || rm -f -- "$RESTORE_LOAD_ERRORS"
  [[ -z ${RESTORE_ERRORS:-} ]] || rm -f -- "$RESTORE_ERRORS"
}
RESTORE_DROP=()
RESTORE_KEEP_HOLD=0

restore() {
  local file=$restore_file target=$restore_db
  [[ $target =~ ^[A-Za-z0-9_]{1,64}$ ]] || die "nome de banco inválido: $target"
  # The server stores names in lower case (lower_case_table_names=1).
  target=${target,,}
  list_migrations
  [[ -f $file && -r $file ]] || die "não foi possível ler o arquivo $file"
  load_role
  [[ $role != reserva ]] || die "$given_dir é a reserva de $role_primary: restaure no primário; a reserva o segue. Nada foi feito."
  server_pid >/dev/null || die "o servidor de $dir não está rodando; inicie-o com: dbserver.sh start $given_dir"
  check_backup_file "$file"
  if ((restore_replace)); then
    replace_database "$file" "$target"
    return
  fi
  ! database_exists "$target" || die "O banco $target já existe; escolha outro nome."
  client -e "CREATE DATABASE \`$target\` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci" 2>/dev/null ||
    die "O banco $target já existe; escolha outro nome."
  # From here on, an interrupted or failed load leaves no half-restored database behind.
  RESTORE_DROP=("$target")
  trap restore_cleanup EXIT
  load_backup "$file" "$target" "nada foi gravado"
  trap - EXIT
  RESTORE_DROP=()
  # The database counts as loaded for this folder: a start under its name (CORVANEX_DB_NAME)
  # brings it up to date instead of making it anew from the schema.
  touch -- "$dir/.loaded-$target"
  echo "Banco $target restaurado de $file."
  restore_report "$target"
}

# restore --replace: database $2, which exists (the live one, say), replaced by backup file $1.
# In this order: the database as it stands and the operator's confirmation; the safety copy of it;
# the backup loaded and made whole in a scratch database; then the tables swapped in one rename,
# the routines and triggers made, the old tables and the scratch database dropped. Until the swap,
# a failure leaves the database untouched; the swap itself leaves it as it was when it fails.
replace_database() {
  local file=$1 target=$2
  [[ $SWAP_LOCK_SECONDS =~ ^[1-9][0-9]{0,5}$ ]] || die "CORVANEX_RESTORE_LOCK_SECONDS não é um número de segundos: $SWAP_LOCK_SECONDS"
  [[ $SYSTEM_DATABASES != *" $target "* ]] || die "O banco $target é do próprio servidor e não é substituído."
  database_exists "$target" ||
    die "O banco $target não existe; para restaurar o backup num banco novo, rode sem --replace."
  local facts tables objects versioned full
  DBNAME=$target
  facts=$(database_facts) || die "não foi possível ler as tabelas do banco $target"
  read -r tables objects versioned full <<<"$facts"
  [[ $(database_verdict "$tables" "$objects" "$versioned" "$full") != recusar ]] ||
    die "O banco $target não é um banco deste programa ($tables tabelas); nada foi alterado."
  local views
  views=$(client -N -B -e "SELECT COUNT(*) FROM information_schema.tables
      WHERE table_schema = '$target' AND table_type NOT IN ('BASE TABLE', 'SEQUENCE')") ||
    die "não foi possível ler as tabelas do banco $target"
  ((views == 0)) || die "O banco $target tem visões, que este programa não faz e a substituição não leva; nada foi alterado."

  confirm_replace "$target" "$file"
  local safety
  safety=$(safety_dump "$target") || exit 1

  # The scratch database and the one that takes the old tables: names of this run, free now.
  local scratch=vondrel_restauracao_$$ hold=vondrel_substituido_$$
  RESTORE_HOLD=$hold
  RESTORE_DROP=("$scratch" "$hold")
  trap restore_cleanup EXIT
  client -e "CREATE DATABASE \`$scratch\` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;
             CREATE DATABASE \`$hold\` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;" ||
    die "não foi possível criar os bancos de trabalho $scratch e $hold; nada foi alterado."
  load_backup "$file" "$scratch" "nada foi alterado no banco $target."
  views=$(client -N -B -e "SELECT COUNT(*) FROM information_schema.tables
      WHERE table_schema = '$scratch' AND table_type NOT IN ('BASE TABLE', 'SEQUENCE')") || views=1
  ((views == 0)) || die "o backup $file traz visões, que este programa não faz; nada foi alterado no banco $target."

  RESTORE_ERRORS=$(mktemp)
  # The swap is not interrupted halfway by a key or a closed terminal.
  trap '' INT TERM HUP
  swap_tables "$target" "$scratch" "$hold" "$RESTORE_ERRORS" "$safety"
  trap - INT TERM HUP
  client -e "DROP DATABASE \`$hold\`; DROP DATABASE \`$scratch\`" >/dev/null 2>&1 ||
    echo "dbserver.sh: os bancos de trabalho $hold e $scratch não foram apagados; apague-os à mão." >&2
  trap - EXIT
  RESTORE_DROP=()
  rm -f -- "$RESTORE_ERRORS"
  touch -- "$dir/.loaded-$target"
  echo "Banco $target substituído pelo backup $file."
  echo "Cópia de segurança do banco anterior: $safety."
  restored_accounts "$target"
  restore_report "$target"
}

# The users of database $1 as it came back from a backup get their accounts, as a start gives
# them: the levels' roles made anew (the routines were made anew, and what the roles may run went
# with the old ones), an account kept for each user that had one, one with a
# temporary password (in senhas-provisorias-<banco>.txt) for each that had none, and the accounts
# of users the backup does not hold dropped.
restored_accounts() {
  DBNAME=$1
  accounts_migrated || return 0
  load_netconf
  program_roles
  local account_host_list=()
  mapfile -t account_host_list < <(account_hosts)
  PROVISIONAL_FILE=$dir/senhas-provisorias-$DBNAME.txt
  FRESH_DATABASE=0
  [[ -z $net_listen ]] || NETWORK_ACCOUNTS=1
  user_accounts "${account_host_list[@]}"
}

# ---------------------------------------------------------------------------------------------
# Roles: a primary and its standby, kept by the server's own replication.
#
# A primary (start --primary) writes a binary log (row events, GTIDs) and waits, at each commit,
# for its standby to acknowledge the events before the commit returns (semi-synchronous, after the
# events are synced): a sale the program recorded is on the standby too. When no standby answers
# within SEMI_SYNC_TIMEOUT_MS the primary goes on alone (a shop without its standby still sells),
# writes the time to its log (DIR/mariadb.err) and status says so; it waits again by itself once
# the standby caught up. Each start makes the replication account (REQUIRE SSL, from the stations'
# hosts) and DIR/reserva: what the standby's computer needs (replicacao.cnf and the CA).
#
# A standby (start --standby-of HOST[:PORT] --from FOLDER) begins in an empty folder: it copies the
# primary's database in one consistent dump over TLS, with the accounts and roles of the program,
# then follows the primary from the dump's position. It is read-only: root, the program's account
# on this computer's socket, holds no READ_ONLY ADMIN there, and the program refuses to work on it
# (it reads vondrel_servidor.papel, which only a standby has). Its TLS certificate comes from the
# primary's CA, so the stations' ca.pem verifies it the day it is promoted (promote): then the
# stations copy its DIR/estacao.
#
# The role is kept in DIR/papel.conf (key=value lines, read, never run), with the server id drawn
# the first time, so a plain start starts each as what it is.
readonly ROLECONF=$dir/papel.conf
readonly STANDBY_OUT=$dir/reserva
readonly PRIMARY_DIR=$dir/primario
readonly PROMOTE_CNF=$dir/promocao.cnf
readonly REPLICATION_USER=vondrel_replicacao
readonly PROMOTE_USER=vondrel_promocao
readonly ROLE_DB=vondrel_servidor
# How long a commit on the primary waits for the standby's acknowledgement before it goes on alone.
readonly SEMI_SYNC_TIMEOUT_MS=5000
# Binary logs older than this are removed: a standby stopped for longer must be seeded again.
readonly BINLOG_DAYS=7
# How long promote waits for the standby to apply what it received.
readonly PROMOTE_WAIT_SECONDS=120

role="" role_server_id="" role_primary="" role_database=""

load_role() {
  role="" role_server_id="" role_primary="" role_database=""
  [[ -r $ROLECONF ]] || return 0
  local key value
  while IFS='=' read -r key value; do
    case $key in
      papel) role=$value ;;
      server_id) role_server_id=$value ;;
      primario) role_primary=$value ;;
      banco) role_database=$value ;;
    esac
  done <"$ROLECONF"
  # A standby serves the database it copied, whatever CORVANEX_DB_NAME says here.
  [[ $role != reserva || -z $role_database ]] || DBNAME=$role_database
  [[ $role == primario || $role == reserva ]] || die "$ROLECONF não diz um papel conhecido (papel=$role)"
  [[ $role_server_id =~ ^[1-9][0-9]{0,9}$ ]] || die "$ROLECONF não traz um server_id válido"
}

# Writes the role (a server id drawn now when it has none).
write_role() {
  if [[ -z $role_server_id ]]; then
    role_server_id=$(($(od -An -N4 -tu4 /dev/urandom | tr -d ' ') % 2000000000 + 2))
  fi
  (
    umask 077
    {
      echo "# dbserver.sh: this server's role (primario or reserva) and its replication server id"
      echo "papel=$role"
      echo "server_id=$role_server_id"
      [[ $role != reserva ]] || printf 'primario=%s\nbanco=%s\n' "$role_primary" "$DBNAME"
    } >"$ROLECONF.new"
    mv -f -- "$ROLECONF.new" "$ROLECONF"
  )
}

# The server's arguments of its role (none for the one server of a shop), one per line.
role_args() {
  [[ -n $role ]] || return 0
  # The binary and relay logs have fixed names in the data folder, not the machine's name: a
  # renamed computer goes on replicating.
  printf '%s\n' --server-id="$role_server_id" --log-bin=vondrel-bin --log-bin-index=vondrel-bin.index \
    --relay-log=vondrel-relay-bin --relay-log-index=vondrel-relay-bin.index --binlog-format=ROW \
    --log-slave-updates=ON --log-bin-trust-function-creators=ON --sync-binlog=1 \
    --binlog-expire-logs-seconds=$((BINLOG_DAYS * 86400)) --slave-net-timeout=20
  if [[ $role == primario ]]; then
    printf '%s\n' --rpl-semi-sync-master-enabled=ON --rpl-semi-sync-master-wait-point=AFTER_SYNC \
      --rpl-semi-sync-master-timeout="$SEMI_SYNC_TIMEOUT_MS"
  else
    printf '%s\n' --read-only=ON --rpl-semi-sync-slave-enabled=ON
  fi
}

# The start's role options against the folder's role; checked before anything changes.
check_role_choice() {
  if ((opt_primary)); then
    [[ $role != reserva ]] ||
      die "$given_dir é a reserva de $role_primary; para torná-la primário use dbserver.sh promote $given_dir. Nada foi mudado."
    role=primario
  fi
  [[ -n $role ]] || return 0
  ((!opt_local)) || die "--local: $given_dir é $(role_text) e serve a rede; nada foi mudado."
  [[ -n $net_listen ]] || {
    [[ $role == primario ]] && die "--primary precisa da rede (--listen): a reserva conecta por TCP."
    die "$given_dir é a reserva de $role_primary e precisa da rede: rode start --listen ENDEREÇO."
  }
}

role_text() {
  case $role in
    primario) echo "primário" ;;
    reserva) echo "a reserva de $role_primary" ;;
    *) echo único ;;
  esac
}

# The primary's replication account and DIR/reserva: replicacao.cnf (the server as the stations
# reach it, the account, its password, the CA) and the CA, with its key when the CA is this
# server's own (the standby's certificate is issued from it). The account and its password are
# kept from start to start (the password read back from replicacao.cnf); the account is the
# primary's alone (not written to the binary log, so the standby does not get it).
primary_for_standby() {
  local cnf=$STANDBY_OUT/replicacao.cnf password=""
  [[ -r $cnf ]] && password=$(sed -nE 's/^password="?([A-Za-z0-9]{24})"?$/\1/p' -- "$cnf" | head -n 1)
  [[ -n $password ]] || password=$(new_password)
  local account
  account="$(sql_string "$REPLICATION_USER")@$(sql_string "$net_clients")"
  {
    echo "SET SESSION sql_log_bin = 0;"
    drop_other_hosts "$REPLICATION_USER" "$net_clients"
    echo "CREATE USER IF NOT EXISTS $account IDENTIFIED BY '$password' REQUIRE SSL;"
    echo "ALTER USER $account IDENTIFIED BY '$password' REQUIRE SSL;"
    echo "GRANT RELOAD, REPLICATION SLAVE, SLAVE MONITOR, BINLOG MONITOR ON *.* TO $account;"
    echo "GRANT SELECT, SHOW VIEW, TRIGGER, EVENT ON \`$DBNAME\`.* TO $account;"
    echo "GRANT SELECT ON mysql.* TO $account;"
  } | client || die "não foi possível criar a conta de replicação $REPLICATION_USER"
  (
    umask 077
    mkdir -p -- "$STANDBY_OUT"
    chmod 700 -- "$STANDBY_OUT"
    {
      echo "# The standby's connection to its primary: dbserver.sh start --standby-of HOST[:PORT] --from <this folder>."
      echo "# It holds the replication account's password (and ca-key.pem, the key of the stations' CA):"
      echo "# carry it to the standby's computer as privately as the server's own folder."
      echo "[client]"
      echo "host=$(station_host)"
      echo "port=$net_port"
      echo "user=$REPLICATION_USER"
      echo "password=$password"
      echo "ssl-ca=ca.pem"
      echo "ssl-verify-server-cert"
      echo "default-character-set=utf8mb4"
      echo
      echo "[vondrel]"
      echo "database=$DBNAME"
    } >"$cnf.new"
    mv -f -- "$cnf.new" "$cnf"
    cp -- "$TLS_DIR/ca.pem" "$STANDBY_OUT/ca.pem.new" && mv -f -- "$STANDBY_OUT/ca.pem.new" "$STANDBY_OUT/ca.pem"
    if [[ -r $TLS_DIR/ca-key.pem ]]; then
      cp -- "$TLS_DIR/ca-key.pem" "$STANDBY_OUT/ca-key.pem.new" &&
        mv -f -- "$STANDBY_OUT/ca-key.pem.new" "$STANDBY_OUT/ca-key.pem"
    else
      rm -f -- "$STANDBY_OUT/ca-key.pem"
    fi
  ) || die "não foi possível escrever $STANDBY_OUT"
}

# Runs the client against the primary a standby follows, with the files it keeps of it
# (DIR/primario, or the --from folder while a standby is being made): $1 the folder, then the
# client's arguments.
primary_client() {
  local folder=$1
  shift
  local hp=$role_primary
  mariadb --defaults-file="$folder/replicacao.cnf" --host="${hp%:*}" --port="${hp##*:}" --protocol=TCP \
    --ssl-ca="$folder/ca.pem" --ssl-verify-server-cert --connect-timeout=5 "$@"
}

# The program's accounts and roles of the primary as statements: every role <db>#..., every
# account <db>.<login> with its password hash, limits, lock and expiry, their grants and default
# roles. Not root, not the replication account.
primary_accounts_sql() {
  local folder=$1 roles users shows="" name host
  local like_role like_user
  like_role=$(sql_string "${DBNAME}#%")
  like_user=$(sql_string "${DBNAME}.%")
  roles=$(primary_client "$folder" -N -B -e "SELECT User FROM mysql.user
      WHERE is_role = 'Y' AND User LIKE $like_role ORDER BY User") || return 1
  users=$(primary_client "$folder" -N -B -e "SELECT u.User, u.Host, u.password_expired,
        IF(JSON_VALUE(g.Priv, '$.account_locked') = 'true', 'Y', 'N')
      FROM mysql.user u JOIN mysql.global_priv g ON g.User = u.User AND g.Host = u.Host
      WHERE u.is_role = 'N' AND u.User LIKE $like_user ORDER BY u.User, u.Host") || return 1
  while IFS= read -r name; do
    [[ -n $name ]] || continue
    echo "CREATE ROLE IF NOT EXISTS $(sql_string "$name");"
    shows+="SHOW GRANTS FOR $(sql_string "$name");"
  done <<<"$roles"
  local expired locked after=""
  while IFS=$'\t' read -r name host expired locked; do
    [[ -n $name ]] || continue
    local account
    account="$(sql_string "$name")@$(sql_string "$host")"
    shows+="SHOW CREATE USER $account;"
    # A temporary password (to be changed at the first login) and a lock are not in what SHOW
    # CREATE USER prints.
    [[ $expired != Y ]] || after+="ALTER USER $account PASSWORD EXPIRE;"$'\n'
    [[ $locked != Y ]] || after+="ALTER USER $account ACCOUNT LOCK;"$'\n'
  done <<<"$users"
  while IFS=$'\t' read -r name host _; do
    [[ -n $name ]] || continue
    shows+="SHOW GRANTS FOR $(sql_string "$name")@$(sql_string "$host");"
  done <<<"$users"
  [[ -n $shows ]] || return 0
  primary_client "$folder" -N -B -r -e "$shows" | sed 's/$/;/' || return 1
  printf '%s' "$after"
}

# True when the server at $role_primary answers (even a refusal is an answer).
primary_answers() {
  mariadb-admin --defaults-file="$1/replicacao.cnf" --host="${role_primary%:*}" --port="${role_primary##*:}" \
    --protocol=TCP --ssl-ca="$1/ca.pem" --connect-timeout=3 ping >/dev/null 2>&1
}

# start --standby-of HOST[:PORT] --from FOLDER: a standby made in an empty folder. Every argument
# and the primary itself (it answers, over TLS its CA verifies, and logs in binary) are checked
# before anything is made in DIR; a failure afterwards removes what was made.
start_standby() {
  local hp=$opt_standby_of host port=3306
  if [[ $hp =~ ^\[(.+)\]:([^:]*)$ ]]; then
    host=${BASH_REMATCH[1]} port=${BASH_REMATCH[2]}
  elif [[ $hp == *:*:* ]]; then
    host=$hp
  elif [[ $hp == *:* ]]; then
    host=${hp%:*} port=${hp##*:}
  else
    host=$hp
  fi
  [[ $host =~ ^[A-Za-z0-9.:-]{1,253}$ ]] || die "--standby-of: $host não é um nome ou endereço"
  is_port "$port" || die "--standby-of: $port não é um número de porta"
  port=$((10#$port))
  role_primary=$host:$port
  [[ -n $opt_from ]] || die "--standby-of precisa de --from PASTA (a pasta reserva do primário, trazida para este computador)"
  ((!opt_local)) || usage
  local from
  from=$(realpath -m -- "$opt_from")
  [[ -r $from/replicacao.cnf ]] ||
    die "--from: $from não tem replicacao.cnf (copie para cá a pasta reserva do primário); nada foi feito."
  [[ -r $from/ca.pem ]] || die "--from: $from não tem ca.pem (copie para cá a pasta reserva do primário); nada foi feito."
  if [[ -e $dir ]]; then
    [[ -d $dir ]] || die "$dir não foi usado: não é uma pasta"
    if [[ -d $DATA/mysql ]] || [[ -e $ROLECONF ]]; then
      die "$given_dir já tem um banco; uma reserva começa numa pasta vazia. Nada foi apagado."
    fi
    [[ -z $(ls -A -- "$dir") ]] ||
      die "$dir não foi usado: tem outros arquivos e não é uma pasta vazia; uma reserva começa numa pasta vazia."
  fi
  resolve_network
  [[ -n $net_listen ]] ||
    die "--standby-of precisa da rede (--listen): promovida, a reserva serve as estações."
  [[ -n $opt_cert || -r $from/ca-key.pem ]] ||
    die "--from: $from não traz ca-key.pem (o primário usa o certificado da loja); dê à reserva o seu com --cert e --key."
  ((${#SOCKET} <= 107)) || die "o caminho do soquete é longo demais (${#SOCKET} bytes): $SOCKET"
  local db
  db=$(sed -n '/^\[vondrel\]/,/^\[/s/^database=//p' -- "$from/replicacao.cnf" | head -n 1)
  [[ -z $db ]] || DBNAME=${db,,}
  [[ $DBNAME =~ ^[a-z0-9_]{1,64}$ ]] || die "--from: $from/replicacao.cnf não nomeia um banco válido"
  local out
  if ! out=$(primary_client "$from" -N -B -e "SELECT @@log_bin, @@binlog_format,
      (SELECT COUNT(*) FROM information_schema.schemata WHERE schema_name = '$DBNAME')" 2>&1); then
    case $out in
      *"certificate verify failed"* | *"TLS/SSL error"* | *"SSL certificate"* | *"self-signed"* | *"validation"*)
        die "o certificado do primário $role_primary não é verificado pela autoridade de $from/ca.pem: $out; nada foi feito." ;;
      *"Can't connect"* | *"Unknown server host"* | *"Lost connection"*)
        die "o primário $role_primary não responde: $out; nada foi feito." ;;
      *) die "não foi possível entrar no primário $role_primary com $from/replicacao.cnf: $out; nada foi feito." ;;
    esac
  fi
  local log_bin format has_db
  read -r log_bin format has_db <<<"$out"
  [[ $log_bin == 1 && $format == ROW ]] ||
    die "o servidor $role_primary não é um primário (log binário $log_bin, formato $format): rode nele dbserver.sh start --primary; nada foi feito."
  [[ $has_db == 1 ]] || die "o primário $role_primary não tem o banco $DBNAME; nada foi feito."

  # From here on a failure removes what was made in DIR.
  STANDBY_MADE=1
  trap standby_cleanup EXIT
  mkdir -p -- "$dir"
  touch -- "$MARKER"
  chmod 700 -- "$dir" || die "não foi possível tornar $dir privada"
  (
    umask 077
    mkdir -p -- "$PRIMARY_DIR" "$TLS_DIR"
    cp -- "$from/replicacao.cnf" "$PRIMARY_DIR/replicacao.cnf"
    cp -- "$from/ca.pem" "$PRIMARY_DIR/ca.pem"
    if [[ -z $opt_cert ]]; then
      cp -- "$from/ca.pem" "$TLS_DIR/ca.pem"
      cp -- "$from/ca-key.pem" "$TLS_DIR/ca-key.pem"
    fi
  ) || die "não foi possível copiar $from para $dir"
  chmod 700 -- "$PRIMARY_DIR" "$TLS_DIR"
  prepare_tls
  role=reserva
  write_role
  init_data
  launch
  secure_root
  seed_standby
  write_netconf
  trap - EXIT
  STANDBY_MADE=0
  standby_station_folder
  own_station_file
  echo "dbserver.sh: $given_dir é a reserva de $role_primary e a segue; dbserver.sh status $given_dir mostra o atraso."
}
STANDBY_MADE=0

standby_cleanup() {
  ((STANDBY_MADE)) || return 0
  stop_server >/dev/null 2>&1 || true
  rm -rf -- "$dir"
}

# The standby's database from one consistent dump of the primary (taken with the replication
# account over TLS), the program's accounts and roles, its read-only guard, and the replication
# from the dump's GTID position. Nothing of it goes to this server's own binary log: it holds the
# primary's events alone. The accounts are read before and after the dump; when they changed in
# between the copy is made again.
seed_standby() {
  local tries=3 gtid_file=$TMPDIR_SERVER/seed-gtid errors=$TMPDIR_SERVER/seed-errors accounts before after
  raise_packet_limit
  while :; do
    before=$(primary_accounts_sql "$PRIMARY_DIR" 2>"$errors") || {
      cut -c 1-500 "$errors" >&2
      die "não foi possível ler as contas do primário $role_primary"
    }
    rm -f -- "$gtid_file"
    if ! {
      echo "SET SESSION sql_log_bin = 0;"
      mariadb-dump --defaults-file="$PRIMARY_DIR/replicacao.cnf" --host="${role_primary%:*}" \
        --port="${role_primary##*:}" --protocol=TCP --ssl-ca="$PRIMARY_DIR/ca.pem" --ssl-verify-server-cert \
        --single-transaction --gtid --master-data=2 --routines --triggers --events --hex-blob \
        --max-allowed-packet=1G --databases "$DBNAME" 2>"$errors" |
        awk -v side="$gtid_file" '/^-- SET GLOBAL gtid_slave_pos/ { print > side } { print }'
    } | client --max-allowed-packet=1G 2>>"$errors"; then
      grep -E '^(ERROR|mariadb-dump)' "$errors" | cut -c 1-500 >&2 || cut -c 1-500 "$errors" >&2
      die "a cópia do banco $DBNAME do primário $role_primary falhou"
    fi
    after=$(primary_accounts_sql "$PRIMARY_DIR" 2>"$errors") || {
      cut -c 1-500 "$errors" >&2
      die "não foi possível ler as contas do primário $role_primary"
    }
    [[ $before != "$after" ]] || break
    ((--tries > 0)) || die "as contas do primário mudaram durante cada cópia; tente de novo com a tela Usuários fechada."
    client -e "SET SESSION sql_log_bin = 0; DROP DATABASE IF EXISTS \`$DBNAME\`"
  done
  put_back_packet_limit
  local gtid
  grep -qE "^-- SET GLOBAL gtid_slave_pos='[0-9,-]*';" -- "$gtid_file" 2>/dev/null ||
    die "a cópia do primário não trouxe a posição de replicação (GTID)"
  gtid=$(sed -nE "s/^-- SET GLOBAL gtid_slave_pos='([0-9,-]*)';.*/\1/p" -- "$gtid_file" | head -n 1)
  rm -f -- "$gtid_file"
  local promote_password repl_user repl_password
  promote_password=$(new_password)
  repl_user=$(sed -nE 's/^user=(.*)$/\1/p' -- "$PRIMARY_DIR/replicacao.cnf" | head -n 1)
  repl_password=$(sed -nE 's/^password="?([^"]*)"?$/\1/p' -- "$PRIMARY_DIR/replicacao.cnf" | head -n 1)
  [[ -n $repl_user && -n $repl_password ]] || die "$PRIMARY_DIR/replicacao.cnf não traz a conta e a senha"
  # root on the socket only, as on a primary that serves the network.
  { echo "SET SESSION sql_log_bin = 0;"; drop_other_hosts root localhost; } | client ||
    die "não foi possível acertar as contas do root"
  local roots
  roots=$(client -N -B -e "SELECT CONCAT('REVOKE READ_ONLY ADMIN ON *.* FROM ', QUOTE(User), '@', QUOTE(Host), ';')
      FROM mysql.user WHERE User = 'root'") || die "não foi possível ler as contas do root"
  {
    echo "SET SESSION sql_log_bin = 0;"
    printf '%s\n' "$after"
    echo "CREATE DATABASE IF NOT EXISTS \`$ROLE_DB\`;"
    echo "CREATE OR REPLACE TABLE \`$ROLE_DB\`.papel (papel VARCHAR(16) NOT NULL, primario VARCHAR(300) NOT NULL);"
    echo "INSERT INTO \`$ROLE_DB\`.papel VALUES ('reserva', $(sql_string "$role_primary"));"
    echo "GRANT SELECT ON \`$ROLE_DB\`.* TO PUBLIC;"
    echo "CREATE USER IF NOT EXISTS '$PROMOTE_USER'@'localhost' IDENTIFIED BY '$promote_password';"
    echo "GRANT READ_ONLY ADMIN, BINLOG ADMIN ON *.* TO '$PROMOTE_USER'@'localhost' WITH GRANT OPTION;"
    # This server's binary log holds only what it made on its own so far (root's password): it
    # starts empty, and the primary's events follow.
    echo "RESET MASTER;"
    echo "SET GLOBAL gtid_slave_pos = '$gtid';"
    echo "CHANGE MASTER TO MASTER_HOST = $(sql_string "${role_primary%:*}"), MASTER_PORT = ${role_primary##*:},"
    echo "  MASTER_USER = $(sql_string "$repl_user"), MASTER_PASSWORD = $(sql_string "$repl_password"),"
    echo "  MASTER_SSL = 1, MASTER_SSL_CA = $(sql_string "$PRIMARY_DIR/ca.pem"), MASTER_SSL_VERIFY_SERVER_CERT = 1,"
    echo "  MASTER_USE_GTID = slave_pos, MASTER_CONNECT_RETRY = 5;"
    echo "START SLAVE;"
    printf '%s\n' "$roots"
  } | client 2>"$errors" || {
    cut -c 1-500 "$errors" >&2
    die "não foi possível fazer as contas e a replicação da reserva"
  }
  rm -f -- "$errors"
  (
    umask 077
    printf '[client]\nuser=%s\npassword=%s\nsocket=%s\n' "$PROMOTE_USER" "$promote_password" "$SOCKET" >"$PROMOTE_CNF"
  )
  touch -- "$dir/.loaded-$DBNAME"
  # The link is up when both threads run; a refusal shows in the replication's error.
  local waited=0 io sql err
  while :; do
    IFS=$'\t' read -r io sql _ _ err < <(replication_state)
    [[ $io == Yes && $sql == Yes ]] && break
    ((waited < 200)) || die "a reserva não conseguiu seguir o primário $role_primary: ${err:-sem resposta}"
    sleep 0.1
    ((++waited))
  done
}

# This server's replication on one line, tab-separated: Slave_IO_Running, Slave_SQL_Running,
# Seconds_Behind_Master, Gtid_IO_Pos ("-" for an empty one) and the last error (IO or SQL; empty
# when there is none).
replication_state() {
  client -E -e "SHOW SLAVE STATUS" 2>/dev/null | awk '
    {
      i = index($0, ": ")
      if (i == 0) next
      key = substr($0, 1, i - 1); sub(/^ +/, "", key)
      value = substr($0, i + 2)
    }
    key == "Slave_IO_Running" { io = value }
    key == "Slave_SQL_Running" { sql = value }
    key == "Seconds_Behind_Master" { behind = value }
    key == "Last_IO_Error" && value != "" { err = value }
    key == "Last_SQL_Error" && value != "" { err = value }
    key == "Gtid_IO_Pos" { gtid = value }
    END {
      printf "%s\t%s\t%s\t%s\t%s\n", (io == "" ? "-" : io), (sql == "" ? "-" : sql),
        (behind == "" ? "NULL" : behind), (gtid == "" ? "-" : gtid), err
    }'
}

# A standby's DIR/estacao: what the stations copy the day it is promoted.
standby_station_folder() {
  write_station_folder "$STATION_DIR" "$(station_host)" "$net_port" "$DBNAME" "$TLS_DIR/ca.pem" >/dev/null
}

# promote [DIR]: the standby becomes the primary, once its primary no longer answers.
promote() {
  load_role
  [[ $role == reserva ]] || die "$given_dir não é uma reserva; nada foi feito."
  server_pid >/dev/null || die "o servidor de $given_dir não está rodando; inicie-o com: dbserver.sh start $given_dir"
  if primary_answers "$PRIMARY_DIR"; then
    die "o primário $role_primary ainda responde; pare-o antes (dbserver.sh stop) para não haver dois primários. Nada foi feito."
  fi
  local io sql err
  IFS=$'\t' read -r io sql _ _ err < <(replication_state)
  # A promotion stopped after the replication was taken down goes on from there.
  if [[ $io != - ]]; then
    if [[ $sql != Yes && -n $err ]]; then
      die "a reserva parou com um erro de replicação: $err. Nada foi feito: resolva-o (ou faça a reserva de novo) antes de promovê-la."
    fi
    # Everything the standby received is applied before it takes writes.
    client -e "STOP SLAVE IO_THREAD" || die "não foi possível parar a replicação"
    local gtid started=$SECONDS
    IFS=$'\t' read -r _ _ _ gtid _ < <(replication_state)
    if [[ -n $gtid && $gtid != - ]]; then
      local result
      result=$(client -N -B -e "SELECT MASTER_GTID_WAIT('$gtid', $PROMOTE_WAIT_SECONDS)") || result=-1
      if [[ $result != 0 ]]; then
        client -e "START SLAVE IO_THREAD" >/dev/null 2>&1 || true
        die "a reserva não aplicou em $PROMOTE_WAIT_SECONDS s o que recebeu do primário; nada foi feito (dbserver.sh status $given_dir mostra o erro)."
      fi
    fi
    echo "dbserver.sh: a reserva aplicou tudo o que recebeu do primário (esperou $((SECONDS - started)) s)."
    client -e "STOP SLAVE; RESET SLAVE ALL" || die "não foi possível desligar a replicação"
  fi
  local roots
  roots=$(client -N -B -e "SELECT CONCAT('GRANT READ_ONLY ADMIN ON *.* TO ', QUOTE(User), '@', QUOTE(Host), ';')
      FROM mysql.user WHERE User = 'root'") || die "não foi possível ler as contas do root"
  printf 'SET SESSION sql_log_bin = 0;\n%s\nSET GLOBAL read_only = OFF;\n' "$roots" |
    mariadb --defaults-file="$PROMOTE_CNF" || die "não foi possível tirar a reserva do modo só leitura"
  client -e "SET SESSION sql_log_bin = 0; DROP DATABASE IF EXISTS \`$ROLE_DB\`;
             DROP USER IF EXISTS '$PROMOTE_USER'@'localhost';" || die "não foi possível apagar a marca da reserva"
  rm -f -- "$PROMOTE_CNF"
  rm -rf -- "$PRIMARY_DIR"
  role=primario role_primary=""
  write_role
  # From here on a start as the primary: the server again with the primary's settings, its
  # accounts, the replication account and DIR/reserva for a future standby.
  load_role
  load_netconf
  start_as_promoted
  echo "dbserver.sh: $given_dir é agora o primário. Em cada estação, copie $STATION_DIR/conexao.cnf e $STATION_DIR/ca.pem para a pasta raiz (o primário antigo só volta como reserva, de uma pasta vazia)."
}

start_as_promoted() {
  opt_primary=1
  start >/dev/null
}

# status's lines after the first: the role, and what replication looks like from it.
role_status() {
  load_role
  case $role in
    "") echo "papel: único" ;;
    primario)
      echo "papel: primário"
      local standbys semi
      standbys=$(client -N -B -e "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE COMMAND LIKE 'Binlog Dump%'" 2>/dev/null) || standbys="?"
      echo "reservas: $standbys"
      semi=$(client -N -B -e "SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS
          WHERE VARIABLE_NAME = 'RPL_SEMI_SYNC_MASTER_STATUS'" 2>/dev/null) || semi=""
      if [[ $semi == ON ]]; then
        echo "semissíncrona: ligada"
      else
        echo "semissíncrona: desligada desde $(semi_sync_off_since) (a reserva não confirmou; vendas desse intervalo podem faltar nela)"
      fi
      ;;
    reserva)
      echo "papel: reserva de $role_primary"
      local behind io sql err
      IFS=$'\t' read -r io sql behind _ err < <(replication_state)
      if [[ $io == Yes && $sql == Yes && $behind =~ ^[0-9]+$ ]]; then
        echo "atraso: $behind s"
      else
        echo "atraso: desconhecido"
      fi
      echo "último erro: ${err:-nenhum}"
      ;;
  esac
}

# When the primary last went on without its standby: the time of the server's last line saying
# so in its log, "dd/mm/aaaa hh:mm:ss"; "o início" when the log does not say.
semi_sync_off_since() {
  local line
  line=$(grep -E 'Timeout waiting for reply of binlog|Semi-sync replication switched OFF' -- "$ERRLOG" 2>/dev/null | tail -n 1)
  if [[ $line =~ ^([0-9]{4})-([0-9]{2})-([0-9]{2})\ +([0-9]{1,2}):([0-9]{2}):([0-9]{2}) ]]; then
    printf '%s/%s/%s %02d:%s:%s\n' "${BASH_REMATCH[3]}" "${BASH_REMATCH[2]}" "${BASH_REMATCH[1]}" \
      "$((10#${BASH_REMATCH[4]}))" "${BASH_REMATCH[5]}" "${BASH_REMATCH[6]}"
  else
    echo "o início"
  fi
}

case $command in
  start) start ;;
  install) install ;;
  restore) restore ;;
  stop)
    stop_server
    ((remove)) && remove_dir
    ;;
  promote) promote ;;
  status)
    if server_pid >/dev/null; then
      echo "em execução"
      role_status
    else
      echo parado
      exit 3
    fi
    ;;
  *) usage ;;
esac
exit 0
