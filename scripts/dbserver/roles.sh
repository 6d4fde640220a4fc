# shellcheck shell=bash
# Part of dbserver.sh: the roles, a primary and its standby (the standby's making is standby.sh).
#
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
# How long a commit on the primary waits for the standby's acknowledgement before it goes on alone
# (espera_reserva_ms), and the program's lock wait (espera_trava_s): db/esperas.conf, read at every
# start (read_waits). A commit keeps its row locks while it waits, so the first must be below the
# second: a till waiting for those locks gets them within its own wait.
readonly WAITS_FILE=$SCHEMA_DIR/esperas.conf
SEMI_SYNC_TIMEOUT_MS=""
# Binary logs older than this are removed: a standby stopped for longer must be seeded again.
readonly BINLOG_DAYS=7
# How long promote waits for the standby to apply what it received.
readonly PROMOTE_WAIT_SECONDS=120

role="" role_server_id="" role_primary="" role_database="" role_standby="" role_standby_names=""

load_role() {
  role="" role_server_id="" role_primary="" role_database="" role_standby="" role_standby_names=""
  [[ -r $ROLECONF ]] || return 0
  local key value
  while IFS='=' read -r key value; do
    case $key in
      papel) role=$value ;;
      server_id) role_server_id=$value ;;
      primario) role_primary=$value ;;
      banco) role_database=$value ;;
      reserva) role_standby=$value ;;
      reserva_nomes) role_standby_names=$value ;;
    esac
  done <"$ROLECONF"
  # A standby serves the database it copied, whatever CORVANEX_DB_NAME says here.
  [[ $role != reserva || -z $role_database ]] || DBNAME=$role_database
  [[ $role == primario || $role == reserva ]] || die "$ROLECONF não diz um papel conhecido (papel=$role)"
  [[ $role_server_id =~ ^[1-9][0-9]{0,9}$ ]] || die "$ROLECONF não traz um server_id válido"
}

# The two waits of db/esperas.conf (key=value lines, read, never run); a start refuses, with
# nothing started, when the file is missing or the semi-synchronous wait is not below the lock wait.
read_waits() {
  local key value reserva="" trava=""
  if [[ -r $WAITS_FILE ]]; then
    while IFS='=' read -r key value; do
      case $key in
        espera_reserva_ms) reserva=$value ;;
        espera_trava_s) trava=$value ;;
      esac
    done <"$WAITS_FILE"
  fi
  if [[ ! $reserva =~ ^[0-9]{1,9}$ || ! $trava =~ ^[0-9]{1,6}$ ]] || ((10#$reserva >= 10#$trava * 1000)); then
    die "$WAITS_FILE precisa dizer a espera pela reserva abaixo da espera por trava (espera_reserva_ms=${reserva:-?}, espera_trava_s=${trava:-?}: a espera pela reserva tem de ser menor que espera_trava_s × 1000). Nada foi iniciado."
  fi
  SEMI_SYNC_TIMEOUT_MS=$((10#$reserva))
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
      # A primary's standby, as the stations reach it (its certificate's names follow it).
      [[ $role != primario || -z $role_standby ]] || printf 'reserva=%s\nreserva_nomes=%s\n' "$role_standby" "$role_standby_names"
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
    # The acknowledgement starts off: until a standby has registered with this server since its
    # start, no commit waits for one. The event of standby_watch_event switches it on at the first
    # registration; from then on each commit waits for the standby (at most the timeout), a
    # standby that stops answering switches it off until it is back and has caught up, as always.
    printf '%s\n' --rpl-semi-sync-master-enabled=OFF --rpl-semi-sync-master-wait-point=AFTER_SYNC \
      --rpl-semi-sync-master-timeout="$SEMI_SYNC_TIMEOUT_MS"
  else
    # Its primary learns where it is (SHOW SLAVE HOSTS) and asks it at each start.
    printf '%s\n' --read-only=ON --rpl-semi-sync-slave-enabled=ON --report-host="$(station_host)" --report-port="$net_port"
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
# reach it, the account, its password, the CA), the CA's certificate and, when the standby's
# address is known and the CA is this server's own, the standby's server certificate and its key
# (standby_certificate). The CA's private key never goes there: a reserva/ an older version wrote
# with it loses it here. The account and its password are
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
      echo "# It holds the replication account's password (and the standby's certificate key, when issued here):"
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
    rm -f -- "$STANDBY_OUT/ca-key.pem" "$STANDBY_OUT/ca-key.pem.new"
  ) || die "não foi possível escrever $STANDBY_OUT"
  standby_certificate
  watch_account
}

# promote [DIR]: the standby becomes the primary, once its primary no longer answers.
promote() {
  load_role
  [[ $role == reserva ]] || die "$given_dir não é uma reserva; nada foi feito."
  server_pid >/dev/null || die "o servidor de $given_dir não está rodando; inicie-o com: dbserver.sh start $given_dir"
  if primary_answers "$PRIMARY_DIR"; then
    die "o primário $role_primary ainda responde; pare-o antes (dbserver.sh stop) para não haver dois primários. Nada foi feito."
  fi
  local io sql err old_id
  IFS=$'\t' read -r io sql _ _ err < <(replication_state)
  old_id=$(client -E -e "SHOW SLAVE STATUS" 2>/dev/null | sed -nE 's/^ *Master_Server_Id: ([0-9]+)$/\1/p' | head -n 1)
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
  record_promotion "$old_id"
  client -e "SET SESSION sql_log_bin = 0; DROP TABLE IF EXISTS \`$ROLE_DB\`.papel;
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
      standby_question_status
      local standbys semi
      standbys=$(client -N -B -e "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE COMMAND LIKE 'Binlog Dump%'" 2>/dev/null) || standbys="?"
      echo "reservas: $standbys"
      local enabled
      IFS=$'\t' read -r semi enabled < <(client -N -B -e "SELECT VARIABLE_VALUE,
          @@GLOBAL.rpl_semi_sync_master_enabled FROM information_schema.GLOBAL_STATUS
        WHERE VARIABLE_NAME = 'RPL_SEMI_SYNC_MASTER_STATUS'" 2>/dev/null) || semi=""
      # Still off as the start left it: no standby registered since, so no sale waited for one.
      # A primary that knows no standby at all (none given, seeded or ever connected: papel.conf
      # has no reserva= and the server's own row names none) has none to wait for.
      if [[ $enabled == 0 ]] && ! knows_a_standby; then
        echo "semissíncrona: sem reserva"
      elif [[ $enabled == 0 ]]; then
        echo "semissíncrona: nenhuma reserva conectada desde o início"
      elif [[ $semi == ON ]]; then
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
  [[ -z $role ]] || binary_log_status
}

# True when this primary knows a standby: the address papel.conf keeps, or the server's own row
# (vondrel_servidor.semissincrona) naming one, or "conectada" once one registered with it.
knows_a_standby() {
  [[ -z $role_standby ]] || return 0
  local known
  known=$(client -N -B -e "SELECT RESERVA FROM \`$ROLE_DB\`.semissincrona WHERE ID = 1" 2>/dev/null) || known=""
  [[ -n $known ]]
}

# The binary log's size on disk (with the relay log on a standby), as status prints it:
# "log binário: <n,n> MB em <k> arquivos (guardados por 7 dias)".
binary_log_status() {
  local files=() file bytes=0 size
  shopt -s nullglob
  files=("$DATA"/vondrel-bin.[0-9]*)
  [[ $role != reserva ]] || files+=("$DATA"/vondrel-relay-bin.[0-9]*)
  shopt -u nullglob
  for file in "${files[@]}"; do
    size=$(stat -c %s -- "$file" 2>/dev/null) || continue
    bytes=$((bytes + size))
  done
  echo "log binário: $(decimal_size "$bytes") em ${#files[@]} arquivos (guardados por $BINLOG_DAYS dias)"
}

# Bytes $1 as "<n,n> KB", "MB" or "GB" (powers of 1000, one decimal, a decimal comma).
decimal_size() {
  local bytes=$1 unit=KB div=1000
  if ((bytes >= 1000000000)); then
    unit=GB div=1000000000
  elif ((bytes >= 1000000)); then
    unit=MB div=1000000
  fi
  local tenths=$(((bytes * 10 + div / 2) / div))
  echo "$((tenths / 10)),$((tenths % 10)) $unit"
}

# What tells the program that the standby does not confirm (app/aviso_reserva.h): on a primary,
# the row of vondrel_servidor.semissincrona names the standby it knows (papel.conf's reserva=, or
# "conectada" once one connected) and, while Rpl_semi_sync_master_status is OFF, since when. An
# event of the server looks every two seconds (and switches the acknowledgement on once a standby
# has registered since the start), so the time is within two seconds of the line the
# server writes to its log; it is emptied when the standby confirms again. Nothing of it goes to
# the binary log: it is this server's own state, not the shop's data.
standby_watch_event() {
  local exists
  exists=$(client -N -B -e "SELECT COUNT(*) FROM information_schema.TABLES
      WHERE TABLE_SCHEMA = '$ROLE_DB' AND TABLE_NAME = 'semissincrona'") || exists=0
  {
    echo "SET SESSION sql_log_bin = 0;"
    if [[ $exists == 0 ]]; then
      echo "CREATE DATABASE IF NOT EXISTS \`$ROLE_DB\`;"
      echo "CREATE TABLE IF NOT EXISTS \`$ROLE_DB\`.semissincrona (ID TINYINT NOT NULL PRIMARY KEY,"
      echo "  RESERVA VARCHAR(300) NOT NULL DEFAULT '', DESLIGADA_DESDE DATETIME NULL);"
      echo "GRANT SELECT ON \`$ROLE_DB\`.* TO PUBLIC;"
    fi
    echo "INSERT INTO \`$ROLE_DB\`.semissincrona (ID, RESERVA) VALUES (1, $(sql_string "$role_standby"))"
    echo "  ON DUPLICATE KEY UPDATE RESERVA = IF(VALUES(RESERVA) <> '', VALUES(RESERVA), RESERVA);"
    # Switched off before the event ran (at this start, say): the time the server logged.
    local since
    since=$(semi_sync_off_since)
    if [[ $since =~ ^[0-9]{2}/[0-9]{2}/[0-9]{4}\ [0-9]{2}:[0-9]{2}:[0-9]{2}$ ]]; then
      echo "UPDATE \`$ROLE_DB\`.semissincrona SET DESLIGADA_DESDE = STR_TO_DATE('$since', '%d/%m/%Y %H:%i:%s')"
      echo " WHERE ID = 1 AND RESERVA <> '' AND (SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS"
      echo "   WHERE VARIABLE_NAME = 'RPL_SEMI_SYNC_MASTER_STATUS') = 'OFF' AND @@GLOBAL.rpl_semi_sync_master_enabled = 1"
      echo "   AND (DESLIGADA_DESDE IS NULL OR DESLIGADA_DESDE > STR_TO_DATE('$since', '%d/%m/%Y %H:%i:%s'));"
    fi
    echo "DELIMITER //"
    echo "CREATE OR REPLACE DEFINER = 'root'@'localhost' EVENT \`$ROLE_DB\`.vigiar_reserva"
    echo "  ON SCHEDULE EVERY 2 SECOND ON COMPLETION PRESERVE ENABLE DO"
    echo "BEGIN"
    echo "  DECLARE v_estado VARCHAR(8);"
    echo "  DECLARE v_clientes BIGINT;"
    echo "  SET SESSION sql_log_bin = 0;"
    # The acknowledgement, off since the start, goes on once a standby has registered.
    echo "  IF @@GLOBAL.rpl_semi_sync_master_enabled = 0 AND (SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS"
    echo "      WHERE VARIABLE_NAME = 'RPL_SEMI_SYNC_MASTER_CLIENTS') > 0 THEN"
    echo "    SET GLOBAL rpl_semi_sync_master_enabled = ON;"
    echo "  END IF;"
    echo "  SELECT MAX(IF(VARIABLE_NAME = 'RPL_SEMI_SYNC_MASTER_STATUS', VARIABLE_VALUE, NULL)),"
    echo "         MAX(IF(VARIABLE_NAME = 'RPL_SEMI_SYNC_MASTER_CLIENTS', VARIABLE_VALUE, NULL))"
    echo "    INTO v_estado, v_clientes FROM information_schema.GLOBAL_STATUS"
    echo "   WHERE VARIABLE_NAME IN ('RPL_SEMI_SYNC_MASTER_STATUS', 'RPL_SEMI_SYNC_MASTER_CLIENTS');"
    echo "  IF v_clientes > 0 THEN"
    echo "    UPDATE \`$ROLE_DB\`.semissincrona SET RESERVA = 'conectada' WHERE ID = 1 AND RESERVA = '';"
    echo "  END IF;"
    echo "  IF v_estado = 'ON' THEN"
    echo "    UPDATE \`$ROLE_DB\`.semissincrona SET DESLIGADA_DESDE = NULL WHERE ID = 1 AND DESLIGADA_DESDE IS NOT NULL;"
    echo "  ELSEIF @@GLOBAL.rpl_semi_sync_master_enabled = 1 THEN"
    echo "    UPDATE \`$ROLE_DB\`.semissincrona SET DESLIGADA_DESDE = NOW()"
    echo "     WHERE ID = 1 AND RESERVA <> '' AND DESLIGADA_DESDE IS NULL;"
    # Off since the start: once the standby it knows had time to come back (30 s) and did not,
    # the sales since the start are not on it.
    echo "  ELSEIF (SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS WHERE VARIABLE_NAME = 'UPTIME') > 30 THEN"
    echo "    UPDATE \`$ROLE_DB\`.semissincrona SET DESLIGADA_DESDE = NOW() - INTERVAL"
    echo "        (SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS WHERE VARIABLE_NAME = 'UPTIME') SECOND"
    echo "     WHERE ID = 1 AND RESERVA <> '' AND DESLIGADA_DESDE IS NULL;"
    echo "  END IF;"
    echo "END //"
    echo "DELIMITER ;"
    echo "SET GLOBAL event_scheduler = ON;"
  } | client || echo "dbserver.sh: não foi possível criar o aviso da reserva que não confirma ($ROLE_DB.semissincrona); o servidor segue sem ele." >&2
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
