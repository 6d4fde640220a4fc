# shellcheck shell=bash
# Part of dbserver.sh: one primary at a time, and the standby's certificate issued at the primary.
#
# A primary keeps its standby's address in papel.conf (reserva=HOST:PORT): given by start --primary
# --standby-address, or learned from the server (SHOW SLAVE HOSTS: a standby reports where the
# stations reach it). Every start of a primary that knows its standby asks it first, over TLS with
# a bounded wait (STANDBY_QUESTION_SECONDS), before the server serves the network: when it answers
# as a primary that replaced this one (promote records, in its vondrel_servidor.substituicao, the
# old primary's server id, address and database), the start refuses and leaves the server stopped:
# the old primary only comes back as a standby, from an empty folder. When the standby does not
# answer the primary starts as always, and status says it could not ask; when it answers but is
# not this server's standby (another primary's, another database), status says so.
#
# The question is asked with an account of the primary's own (vondrel_vigia_<server id>, no rights
# but reading vondrel_servidor, which only a standby or a promoted primary has), made on the primary
# and carried to the standby by the replication; its password is in DIR/vigia.cnf (mode 600). A
# promoted standby makes its own and leaves the old primary's as it is, so the old one can still
# ask.
#
# The standby's server certificate is issued here, from this server's own CA, for the standby's
# address and names (--standby-address, --standby-name), into DIR/reserva (its key mode 600); the
# CA's private key never leaves DIR/tls. With the shop's own certificate (--cert) or a CA this
# server has not the key of (a promoted standby), the standby is given its own with --cert/--key.
readonly WATCH_PREFIX=vondrel_vigia_
readonly WATCH_CNF=$dir/vigia.cnf
readonly STANDBY_STATE=$dir/reserva.estado
readonly STANDBY_QUESTION_SECONDS=4

# --standby-address and --standby-name of this start, checked and kept in the role.
take_standby_options() {
  [[ -n $opt_standby_address || ${#opt_standby_names[@]} -gt 0 ]] || return 0
  [[ $role == primario ]] || die "--standby-address e --standby-name são de um primário (start --primary)."
  local hp=$opt_standby_address host port
  [[ -n $hp ]] || hp=$role_standby
  [[ -n $hp ]] || die "--standby-name precisa de --standby-address (o endereço da reserva)."
  host=${hp%:*} port=3306
  [[ $hp != *:* ]] || port=${hp##*:}
  [[ $host =~ ^[A-Za-z0-9.-]{1,253}$ ]] || die "--standby-address: $host não é um nome ou endereço"
  is_port "$port" || die "--standby-address: $port não é um número de porta"
  role_standby=$host:$((10#$port))
  local n
  for n in "${opt_standby_names[@]}"; do check_name "$n"; done
  if ((${#opt_standby_names[@]} > 0)); then
    role_standby_names=$(IFS=,; echo "${opt_standby_names[*]}")
  fi
}

# The standby's certificate names: its address and each --standby-name, as IP or DNS entries.
standby_certificate_names() {
  local all=("${role_standby%:*}") extra=() n entries=() listed=" "
  [[ -z $role_standby_names ]] || IFS=, read -r -a extra <<<"$role_standby_names"
  all+=("${extra[@]}")
  for n in "${all[@]}"; do
    [[ -n $n && $listed != *" $n "* ]] || continue
    listed+="$n "
    if is_ip "$n"; then entries+=("IP:$n"); else entries+=("DNS:$n"); fi
  done
  local IFS=,
  echo "${entries[*]}"
}

# DIR/reserva/server-cert.pem and server-key.pem: the standby's certificate, issued by this
# server's CA for the standby's names, made again when the names changed or its end is near.
standby_certificate() {
  [[ -n $role_standby && -r $TLS_DIR/ca-key.pem && $net_cert != proprio ]] || return 0
  local names kept=""
  names=$(standby_certificate_names)
  [[ -r $STANDBY_OUT/nomes ]] && kept=$(<"$STANDBY_OUT/nomes")
  if [[ -r $STANDBY_OUT/server-cert.pem && -r $STANDBY_OUT/server-key.pem && $kept == "$names" ]] &&
    openssl x509 -in "$STANDBY_OUT/server-cert.pem" -noout -checkend $((RENEW_DAYS * 86400)) >/dev/null 2>&1; then
    return 0
  fi
  local common_name=${names%%,*}
  common_name=${common_name#*:}
  (
    umask 077
    cd "$STANDBY_OUT"
    openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout server-key.pem.new \
      -out server.csr -subj "/O=Vondrel/CN=$common_name" >/dev/null 2>&1 || exit 1
    openssl req -in server.csr -noout -verify >/dev/null 2>&1 || exit 1
    printf 'subjectAltName=%s\nbasicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n' \
      "$names" >server.ext
    openssl x509 -req -in server.csr -CA "$TLS_DIR/ca.pem" -CAkey "$TLS_DIR/ca-key.pem" \
      -set_serial "0x$(openssl rand -hex 16)" -days "$CERT_DAYS" -extfile server.ext -out server-cert.pem.new \
      >/dev/null 2>&1 || exit 1
    chmod 600 server-key.pem.new
    mv -f server-key.pem.new server-key.pem
    mv -f server-cert.pem.new server-cert.pem
    printf '%s\n' "$names" >nomes
    rm -f server.csr server.ext
  ) || die "não foi possível emitir o certificado da reserva em $STANDBY_OUT"
}

# The account the primary asks its standby with, made once (and again when vigia.cnf was lost):
# written to the binary log, so the standby gets it.
watch_account() {
  local password="" user=$WATCH_PREFIX$role_server_id
  [[ -r $WATCH_CNF ]] && grep -qxF -- "user=$user" "$WATCH_CNF" &&
    password=$(sed -nE 's/^password=([A-Za-z0-9]{24})$/\1/p' -- "$WATCH_CNF" | head -n 1)
  local exists
  exists=$(client -N -B -e "SELECT COUNT(*) FROM mysql.user WHERE User = '$user'") || exists=0
  [[ -z $password || $exists == 0 ]] || return 0
  [[ -n $password ]] || password=$(new_password)
  {
    echo "CREATE USER IF NOT EXISTS '$user'@'%' IDENTIFIED BY '$password' REQUIRE SSL WITH MAX_USER_CONNECTIONS 2;"
    echo "ALTER USER '$user'@'%' IDENTIFIED BY '$password' REQUIRE SSL;"
  } | client || die "não foi possível criar a conta $user"
  (
    umask 077
    printf '[client]\nuser=%s\npassword=%s\n' "$user" "$password" >"$WATCH_CNF.new" &&
      mv -f -- "$WATCH_CNF.new" "$WATCH_CNF"
  ) || die "não foi possível gravar $WATCH_CNF"
}

# A primary's standby as it reports itself (SHOW SLAVE HOSTS), kept in papel.conf when none is.
learn_standby() {
  [[ $role == primario && -z $role_standby ]] || return 0
  local host port
  read -r host port < <(client -N -B -e "SHOW SLAVE HOSTS" 2>/dev/null | awk -F'\t' '$2 != "" { print $2, $3; exit }') || true
  [[ -n ${host:-} && ${port:-} =~ ^[0-9]+$ ]] || return 0
  role_standby=$host:$port
  write_role
}

standby_state() {
  (
    umask 077
    printf 'resposta=%s\nquando=%s\n' "$1" "$(date '+%d/%m/%Y %H:%M')" >"$STANDBY_STATE"
  ) || true
}

# Runs the client against the standby with the watch account: $@ the client's arguments.
standby_client() {
  timeout $((STANDBY_QUESTION_SECONDS + 2)) mariadb --defaults-file="$WATCH_CNF" --host="${role_standby%:*}" \
    --port="${role_standby##*:}" --protocol=TCP --ssl-ca="$TLS_DIR/ca.pem" --ssl-verify-server-cert \
    --connect-timeout="$STANDBY_QUESTION_SECONDS" -N -B "$@"
}

# Asks the primary's standby, before the server is served: refuses (the server left stopped) when
# it replaced this server; records what it answered for status otherwise.
ask_standby() {
  [[ $role == primario && -n $role_standby && -r $WATCH_CNF && -n $role_server_id ]] || return 0
  local tables
  if ! tables=$(standby_client -e "SELECT table_name FROM information_schema.tables
      WHERE table_schema = '$ROLE_DB' ORDER BY table_name" 2>&1); then
    # No answer (nothing listens, no handshake within the wait), or a server that answered and
    # refused this primary (another server, another CA).
    case $tables in
      *"Can't connect"* | *"Lost connection"* | *"timed out"* | *"Unknown server host"* | "") standby_state sem_resposta ;;
      *) standby_state nao_reconhecida ;;
    esac
    return 0
  fi
  if grep -qx substituicao <<<"$tables"; then
    local when
    when=$(standby_client -e "SELECT DATE_FORMAT(quando, '%d/%m/%Y %H:%i') FROM \`$ROLE_DB\`.substituicao
        WHERE servidor_id = $role_server_id AND banco = $(sql_string "$DBNAME") ORDER BY quando DESC LIMIT 1" 2>/dev/null) || when=""
    if [[ -n $when ]]; then
      standby_state substituido
      stop_server
      die "este servidor foi substituído pela reserva $role_standby em $when; ele só volta como reserva, de uma pasta vazia (dbserver.sh start DIR --standby-of $role_standby --from …). Nada foi iniciado."
    fi
  fi
  if grep -qx papel <<<"$tables"; then
    local papel primario_id banco
    IFS=$'\t' read -r papel _ primario_id banco < <(standby_client -e "SELECT * FROM \`$ROLE_DB\`.papel LIMIT 1" 2>/dev/null) || true
    if [[ ${papel:-} == reserva && (-z ${primario_id:-} || $primario_id == "$role_server_id") &&
      (-z ${banco:-} || $banco == "$DBNAME") ]]; then
      standby_state confirmada
      return 0
    fi
  fi
  standby_state nao_reconhecida
}

# promote: the old primary's server id ($1; the standby's record when empty), address and database,
# kept in vondrel_servidor.substituicao of the server promoted (out of the binary log).
record_promotion() {
  local old_id=$1
  if [[ ! $old_id =~ ^[0-9]+$ ]]; then
    old_id=$(client -N -B -e "SELECT primario_id FROM \`$ROLE_DB\`.papel LIMIT 1" 2>/dev/null) || old_id=""
  fi
  [[ $old_id =~ ^[0-9]+$ ]] || old_id=0
  client -e "SET SESSION sql_log_bin = 0;
      CREATE DATABASE IF NOT EXISTS \`$ROLE_DB\`;
      CREATE TABLE IF NOT EXISTS \`$ROLE_DB\`.substituicao (servidor_id BIGINT UNSIGNED NOT NULL,
        endereco VARCHAR(300) NOT NULL, banco VARCHAR(64) NOT NULL, quando DATETIME NOT NULL);
      INSERT INTO \`$ROLE_DB\`.substituicao VALUES ($old_id, $(sql_string "$role_primary"), $(sql_string "$DBNAME"), NOW());
      GRANT SELECT ON \`$ROLE_DB\`.* TO PUBLIC;" || die "não foi possível registrar a promoção"
}

# True when the standby kept in papel.conf is connected to this server now (SHOW SLAVE HOSTS).
standby_attached() {
  client -N -B -e "SHOW SLAVE HOSTS" 2>/dev/null |
    awk -F'\t' -v want="$role_standby" '$2 ":" $3 == want { found = 1 } END { exit !found }'
}

# status's line of what the standby answered at the last start, when it is worth a line.
standby_question_status() {
  [[ -n $role_standby && -r $STANDBY_STATE ]] || return 0
  local key value answer="" when=""
  while IFS='=' read -r key value; do
    case $key in
      resposta) answer=$value ;;
      quando) when=$value ;;
    esac
  done <"$STANDBY_STATE"
  # An answer missed at a start is stale once the standby follows this server (it reports its
  # address when it connects): a standby that replicates from here was not promoted.
  if [[ $answer == sem_resposta ]] && standby_attached; then
    return 0
  fi
  case $answer in
    sem_resposta) echo "reserva $role_standby: não foi possível perguntar a ela no start de $when (não respondeu); se ela foi promovida, este servidor não deve vender" ;;
    nao_reconhecida) echo "reserva não reconhecida: $role_standby respondeu no start de $when, mas não é a reserva deste servidor" ;;
  esac
}
