# shellcheck shell=bash
# Part of dbserver.sh: the standby: made from its primary, seeded, followed.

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
      WHERE u.is_role = 'N' AND (u.User LIKE $like_user OR LEFT(u.User, ${#WATCH_PREFIX}) = '$WATCH_PREFIX') ORDER BY u.User, u.Host") || return 1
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
  # The certificate the primary issued for this standby serves it as the shop's own would.
  if [[ -z $opt_cert && -z $opt_key && -r $from/server-cert.pem && -r $from/server-key.pem ]] &&
    openssl verify -CAfile "$from/ca.pem" "$from/server-cert.pem" >/dev/null 2>&1; then
    opt_cert=$from/server-cert.pem opt_key=$from/server-key.pem opt_ca=$from/ca.pem
  fi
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
  ((${#SOCKET} <= 107)) || die "o caminho do soquete é longo demais (${#SOCKET} bytes): $SOCKET"
  local db
  db=$(sed -n '/^\[vondrel\]/,/^\[/s/^database=//p' -- "$from/replicacao.cnf" | head -n 1)
  [[ -z $db ]] || DBNAME=${db,,}
  [[ $DBNAME =~ ^[a-z0-9_]{1,64}$ ]] || die "--from: $from/replicacao.cnf não nomeia um banco válido"
  local out
  if ! out=$(primary_client "$from" -N -B -e "SELECT @@log_bin, @@binlog_format,
      (SELECT COUNT(*) FROM information_schema.schemata WHERE schema_name = '$DBNAME'), @@server_id" 2>&1); then
    case $out in
      *"certificate verify failed"* | *"TLS/SSL error"* | *"SSL certificate"* | *"self-signed"* | *"validation"*)
        die "o certificado do primário $role_primary não é verificado pela autoridade de $from/ca.pem: $out; nada foi feito." ;;
      *"Can't connect"* | *"Unknown server host"* | *"Lost connection"*)
        die "o primário $role_primary não responde: $out; nada foi feito." ;;
      *) die "não foi possível entrar no primário $role_primary com $from/replicacao.cnf: $out; nada foi feito." ;;
    esac
  fi
  local log_bin format has_db
  read -r log_bin format has_db PRIMARY_SERVER_ID <<<"$out"
  [[ $PRIMARY_SERVER_ID =~ ^[0-9]{1,10}$ ]] || PRIMARY_SERVER_ID=NULL
  [[ $log_bin == 1 && $format == ROW ]] ||
    die "o servidor $role_primary não é um primário (log binário $log_bin, formato $format): rode nele dbserver.sh start --primary; nada foi feito."
  [[ $has_db == 1 ]] || die "o primário $role_primary não tem o banco $DBNAME; nada foi feito."
  # Asked after the primary answered, so a CA that is not the primary's is named as such rather
  # than as a missing certificate.
  [[ -n $opt_cert || -r $from/ca-key.pem ]] ||
    die "--from: $from não traz o certificado da reserva (server-cert.pem): rode no primário dbserver.sh start --primary --standby-address ENDEREÇO[:PORTA] e traga a pasta reserva de novo, ou dê à reserva o seu com --cert e --key."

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
  # A reserva/ of an older version brought the CA's key to make the certificate: it goes now.
  rm -f -- "$TLS_DIR/ca-key.pem"
  net_cert=proprio
  role=reserva
  write_role
  init_data
  launch
  secure_root
  seed_standby
  write_netconf
  trap - EXIT
  STANDBY_MADE=0
# The primary's server id, as the standby records it (the primary asks whether this is its standby).
PRIMARY_SERVER_ID=NULL
  standby_station_folder
  own_station_file
  echo "dbserver.sh: $given_dir é a reserva de $role_primary e a segue; dbserver.sh status $given_dir mostra o atraso."
}
STANDBY_MADE=0

# shellcheck disable=SC2317 # run by the trap
standby_cleanup() {
  ((STANDBY_MADE)) || return 0
  stop_server >/dev/null 2>&1 || true
  rm -rf -- "$dir"
}

# The standby's database from one consistent dump of the primary (taken with the replication
# account over TLS, with dump_options seed: the archive's rows as the bytes they are), its progress
# told on standard output; then the program's accounts and roles, its read-only guard, and the
# replication from the dump's GTID position. Nothing of it goes to this server's own binary log: it
# holds the primary's events alone.
#
# The accounts are not in the dump (they live in the server's own tables, outside its transaction):
# they are read once the dump is loaded, together with the position of the primary's binary log
# they stand at (the same accounts read before and after the position). The replication then
# applies the primary's events from the dump's position on; up to the accounts' position, an
# account statement that fails because the accounts read already hold what it did is passed over.
# So an account changed during the copy reaches the standby, and the database is copied once.
seed_standby() {
  local gtid_file=$TMPDIR_SERVER/seed-gtid errors=$TMPDIR_SERVER/seed-errors count_file=$TMPDIR_SERVER/seed-bytes
  local total options
  total=$(primary_client "$PRIMARY_DIR" -N -B -e "SELECT COALESCE(SUM(data_length + index_length), 0)
      FROM information_schema.tables WHERE table_schema = '$DBNAME'" 2>"$errors") || {
    cut -c 1-500 "$errors" >&2
    die "não foi possível ler o tamanho do banco $DBNAME no primário $role_primary"
  }
  mapfile -t options < <(dump_options seed)
  raise_packet_limit
  rm -f -- "$gtid_file"
  echo 0 >"$count_file"
  seed_progress 0 "$total"
  # The dump's text is counted as it goes by (the byte count written to a side file each megabyte),
  # and told from here a few times a second.
  (
    set -o pipefail
    {
      echo "SET SESSION sql_log_bin = 0;"
      mariadb-dump --defaults-file="$PRIMARY_DIR/replicacao.cnf" --host="${role_primary%:*}" \
        --port="${role_primary##*:}" --protocol=TCP --ssl-ca="$PRIMARY_DIR/ca.pem" --ssl-verify-server-cert \
        "${options[@]}" --databases "$DBNAME" 2>"$errors" |
        LC_ALL=C awk -v side="$gtid_file" -v counter="$count_file" '
          /^-- SET GLOBAL gtid_slave_pos/ { print > side; close(side) }
          {
            print
            n += length($0) + 1
            if (n - told >= 1000000) { print n > counter; close(counter); told = n }
          }
          END { print n + 0 > counter; close(counter) }'
    } | client --default-character-set=binary --max-allowed-packet=1G 2>>"$errors"
  ) &
  local copy=$! status=0 copied=0 now
  while kill -0 "$copy" 2>/dev/null; do
    sleep 0.4
    kill -0 "$copy" 2>/dev/null || break
    # Read while the counter is rewritten, the file may be empty for a moment.
    now=""
    read -r now <"$count_file" 2>/dev/null || true
    [[ $now =~ ^[0-9]+$ ]] && ((now > copied)) && copied=$now
    seed_progress "$copied" "$total"
  done
  wait "$copy" || status=$?
  if ((status != 0)); then
    grep -E '^(ERROR|mariadb-dump)' "$errors" | cut -c 1-500 >&2 || cut -c 1-500 "$errors" >&2
    die "a cópia do banco $DBNAME do primário $role_primary falhou"
  fi
  now=""
  read -r now <"$count_file" 2>/dev/null || true
  [[ $now =~ ^[0-9]+$ ]] && ((now > copied)) && copied=$now
  seed_progress "$copied" "$total"
  rm -f -- "$count_file"
  put_back_packet_limit
  local gtid
  grep -qE "^-- SET GLOBAL gtid_slave_pos='[0-9,-]*';" -- "$gtid_file" 2>/dev/null ||
    die "a cópia do primário não trouxe a posição de replicação (GTID)"
  gtid=$(sed -nE "s/^-- SET GLOBAL gtid_slave_pos='([0-9,-]*)';.*/\1/p" -- "$gtid_file" | head -n 1)
  rm -f -- "$gtid_file"
  # The accounts, and the primary's position they stand at.
  local accounts="" again="" accounts_at="" tries=5
  while :; do
    # shellcheck disable=SC2015 # any of the three failing stops here
    accounts=$(primary_accounts_sql "$PRIMARY_DIR" 2>"$errors") &&
      accounts_at=$(primary_client "$PRIMARY_DIR" -N -B -e "SELECT @@GLOBAL.gtid_binlog_pos" 2>>"$errors") &&
      again=$(primary_accounts_sql "$PRIMARY_DIR" 2>>"$errors") || {
      cut -c 1-500 "$errors" >&2
      die "não foi possível ler as contas do primário $role_primary"
    }
    [[ $accounts != "$again" ]] || break
    ((--tries > 0)) || die "as contas do primário mudaram a cada leitura; tente de novo com a tela Usuários fechada."
  done
  [[ $accounts_at =~ ^[0-9,-]*$ ]] || die "o primário $role_primary não disse a posição do seu log binário"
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
    printf '%s\n' "$accounts"
    echo "CREATE DATABASE IF NOT EXISTS \`$ROLE_DB\`;"
    echo "CREATE OR REPLACE TABLE \`$ROLE_DB\`.papel (papel VARCHAR(16) NOT NULL, primario VARCHAR(300) NOT NULL,"
    echo "  primario_id BIGINT UNSIGNED NULL, banco VARCHAR(64) NULL);"
    echo "INSERT INTO \`$ROLE_DB\`.papel VALUES ('reserva', $(sql_string "$role_primary"), $PRIMARY_SERVER_ID, $(sql_string "$DBNAME"));"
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
  # Up to the accounts' position, an account statement the accounts read already hold (a user
  # made twice, dropped twice) is passed over; any other failure stops the standby as always.
  local waited=0 io sql err code
  while [[ -n $accounts_at ]]; do
    [[ $(client -N -B -e "SELECT MASTER_GTID_WAIT('$accounts_at', 1)" 2>/dev/null) != 0 ]] || break
    code=$(client -E -e "SHOW SLAVE STATUS" 2>/dev/null | sed -nE 's/^ *Last_SQL_Errno: ([0-9]+)$/\1/p' | head -n 1)
    if [[ $code =~ ^(1396|1141|1147|1269|1403)$ ]]; then
      client -e "SET GLOBAL sql_slave_skip_counter = 1; START SLAVE SQL_THREAD;" 2>"$errors" || {
        cut -c 1-500 "$errors" >&2
        die "não foi possível ligar a replicação da reserva"
      }
      continue
    fi
    # The link may take a few tries to come up: only a wait that ends is a failure.
    IFS=$'\t' read -r io sql _ _ err < <(replication_state)
    ((++waited < 60)) || die "a reserva não conseguiu seguir o primário $role_primary: ${err:-sem resposta}"
  done
  rm -f -- "$errors"
  # The link is up when both threads run; a refusal shows in the replication's error.
  waited=0
  while :; do
    IFS=$'\t' read -r io sql _ _ err < <(replication_state)
    [[ $io == Yes && $sql == Yes ]] && break
    ((waited < 200)) || die "a reserva não conseguiu seguir o primário $role_primary: ${err:-sem resposta}"
    sleep 0.1
    ((++waited))
  done
}

# The seed's progress line: $1 bytes copied so far, of about $2 (the primary's database).
seed_progress() {
  local done=${1:-0} total=$2
  [[ $done =~ ^[0-9]+$ ]] || done=0
  echo "copiando o banco do primário… $((done / 1000000)) MB de cerca de $(((total + 500000) / 1000000)) MB"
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
