# shellcheck shell=bash
# Part of dbserver.sh: the server of one folder: its files, launch, stop and the start that runs it all.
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
# The server keeps its temporary files in DIR/tmp and reads and writes files (INTO OUTFILE, INTO
# DUMPFILE, LOAD DATA, LOAD_FILE) only inside DIR/files, both its owner's alone. Its InnoDB buffer
# pool takes a quarter of the machine's memory (at least 128M, at most 2G), or the size in
# CORVANEX_DB_BUFFER_POOL (512M, 2G, ... as the server reads a size), read at each start.
#
# Statements that take longer than one second are written to DIR/slow.log, with their time and the
# rows they examined, so a slow window can be traced afterwards.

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

# Every session the client opens runs CLIENT_SESSION_OPTIONS first (a side restore on a primary
# keeps its sessions out of the binary log).
CLIENT_SESSION_OPTIONS=()
client() {
  mariadb --defaults-file="$CLIENTCNF" "${CLIENT_SESSION_OPTIONS[@]}" "$@"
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
    # Five wrong passwords in a row block the account's entry until a level-1 user unlocks it
    # (Usuários, Alterar) or the server restarts: a login cannot be guessed at full speed.
    --max-password-errors=5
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

start() {
  [[ $DBNAME =~ ^[A-Za-z0-9_]+$ ]] || die "nome de banco inválido: $DBNAME"
  # The server stores names in lower case (lower_case_table_names=1): CORVANEX_DB_NAME in another
  # case names the same database, its marker and its grants.
  DBNAME=${DBNAME,,}
  list_migrations
  check_buffer_pool_variable
  read_waits
  if [[ -n $opt_standby_of ]]; then
    ((!fresh)) || usage
    start_standby
    return
  fi
  resolve_network
  load_role
  check_role_choice
  take_standby_options
  # Unix socket paths are limited to 107 bytes.
  ((${#SOCKET} <= 107)) || die "o caminho do soquete é longo demais (${#SOCKET} bytes): $SOCKET"
  if ((fresh)); then
    stop_server
    remove_dir
    role="" role_server_id="" role_primary="" role_standby="" role_standby_names=""
    ((!opt_primary)) || role=primario
    take_standby_options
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
  if [[ $role == reserva ]]; then
    # A standby never holds the CA's private key (an older version copied it here): its
    # certificate, issued at the primary, is kept as it is.
    rm -f -- "$TLS_DIR/ca-key.pem"
    [[ ! -r $TLS_DIR/server-cert.pem ]] || net_cert=proprio
  fi
  [[ -z $net_listen ]] || prepare_tls
  [[ $role != primario ]] || write_role
  # One primary at a time: the standby is asked before this server serves anything.
  ask_standby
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
    local account_host_list=()
    mapfile -t account_host_list < <(account_hosts)
    PROVISIONAL_FILE=$dir/senhas-provisorias-$DBNAME.txt
    [[ -z $net_listen ]] || NETWORK_ACCOUNTS=1
    roles_and_accounts "${account_host_list[@]}"
  fi
  drop_shared_accounts
  if [[ -n $net_listen ]]; then
    station_folder
    own_station_file
  else
    own_station_file_gone
  fi
  if [[ $role == primario ]]; then
    primary_for_standby
    learn_standby
    standby_watch_event
    # Until a standby has been seeded, the start ends with what to do next.
    [[ -n $role_standby ]] ||
      echo "dbserver.sh: próximo passo: leve a pasta $STANDBY_OUT ao computador da reserva e rode lá dbserver.sh start PASTA --standby-of $(station_host):$net_port --from <a pasta reserva trazida> --listen ENDEREÇO."
  fi
}
