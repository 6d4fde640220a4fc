# shellcheck shell=bash
# Part of dbserver.sh: install, on a server the shop runs.
#
# install does for a server the shop runs what start does for the private one: over TLS verified against --ca, as an
# administrator whose password comes from a private file or the terminal, it creates or updates
# the database, makes the users' accounts and writes the station folder.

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
  echo "dbserver.sh: no arquivo de configuração do servidor em $hp, na seção [mariadbd], ponha a linha max_password_errors=5 (cinco senhas erradas seguidas bloqueiam o login) e reinicie o servidor."
  echo "dbserver.sh: copie $out_dir/conexao.cnf${opt_ca:+ e $out_dir/ca.pem} para a pasta raiz de cada estação (sem senha: cada pessoa entra com o seu login)."
}
