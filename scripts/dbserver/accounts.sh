# shellcheck shell=bash
# Part of dbserver.sh: the server's accounts: root, the accounts earlier versions shared, the users' own.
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
      local host present
      # Made once: a start over them grants nothing.
      present=$(client -N -B -e "SELECT Host FROM mysql.user WHERE User = 'root'") ||
        die "não foi possível ler as contas do root"
      for host in 127.0.0.1 ::1; do
        grep -qxF -- "$host" <<<"$present" && continue
        printf "CREATE USER IF NOT EXISTS 'root'@'%s' IDENTIFIED BY '%s';\n" "$host" "$ROOT_PASSWORD"
        printf "GRANT ALL PRIVILEGES ON *.* TO 'root'@'%s' WITH GRANT OPTION;\n" "$host"
      done
    fi
    # Anonymous accounts would let anyone in, and under one a client could give any name, which the
    # database's routines take for the caller's account (USER()).
    drop_other_hosts ""
  } | client || die "não foi possível acertar as contas do root"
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
# The program users' server accounts. Each user of the database (a row of usuario) logs in as an
# account of its own, <database>.<login folded> (vondrel_conta in db/schema.sql), holding the role
# of its level (db/papeis.sql): the server enforces the levels. The users window changes the
# accounts through the database's routines; this script makes the roles and the accounts of the
# users there are (a database brought up from an earlier version, a fresh one's administrator).
readonly ACCOUNT_CONNECTIONS=15
# The longest a statement of a user's session runs (MAX_STATEMENT_TIME of its account, seconds), by
# level: 1 (reports, the fiscal files of a month), 2, 3 (the till). A query forgotten, or whose
# client was killed, ends there. The free query sets a shorter one on its own connection, and the
# exit backup's dump its own (it may run longer).
readonly STATEMENT_SECONDS=(0 900 300 60)
# The migration that brings the accounts' column, tables and routines: the roles and accounts are
# made only by a script whose migrations reach it.
readonly ACCOUNTS_VERSION=19

# True when the migrations here bring the users' accounts.
accounts_migrated() {
  ((${#MIGRATION_FILES[@]} >= ACCOUNTS_VERSION))
}

# True when host pattern $1 (the server's: % any characters, _ one) covers address $2.
host_pattern_covers() {
  local glob=${1//%/*}
  glob=${glob//_/?}
  # shellcheck disable=SC2053
  [[ $2 == $glob ]]
}

# Where the users' accounts live on this server: localhost always (the socket: the program on the
# server's own computer, stations.sh own_station_file); while the network is served also the
# stations' pattern, and the loopback address when the pattern does not cover it (a station file
# tried on this computer over TCP). The server counts wrong passwords per entry
# (max_password_errors), so a login blocked at the stations still logs in over the socket.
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
  # shellcheck disable=SC1078,SC1079 # the statement spans lines; its line break follows it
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
        IF(JSON_VALUE(Priv, '$.account_locked') IN ('true', '1'), 'Y', 'N'),
        CAST(COALESCE(JSON_VALUE(Priv, '$.max_statement_time'), 0) AS DECIMAL(12, 0))
      FROM mysql.global_priv
      WHERE COALESCE(JSON_VALUE(Priv, '$.is_role'), 'false') NOT IN ('true', '1') AND LEFT(User, $((${#prefix}))) = $(sql_string "$prefix")
      ORDER BY User, CAST(JSON_VALUE(Priv, '$.password_last_changed') AS INTEGER) DESC, Host") ||
    die "não foi possível ler as contas do servidor"
  local -A hash=() expired=() has_host=() locked=() named=() entry_hash=() entry_expired=() entry_time=()
  local user host auth exp lock seconds
  while IFS=$'\t' read -r user host auth exp lock seconds; do
    [[ -n $user ]] || continue
    has_host["$user@$host"]=1
    entry_time["$user@$host"]=$seconds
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
        existing+="CREATE USER $q@$(sql_string "$h") IDENTIFIED BY PASSWORD $(sql_string "${hash[$conta]}") WITH MAX_USER_CONNECTIONS $ACCOUNT_CONNECTIONS MAX_STATEMENT_TIME ${STATEMENT_SECONDS[nivel]};"$'\n'
        entry_time["$conta@$h"]=${STATEMENT_SECONDS[nivel]}
        [[ ${expired[$conta]} != Y ]] || existing+="ALTER USER $q@$(sql_string "$h") PASSWORD EXPIRE;"$'\n'
        locked["$conta@$h"]=N
      elif [[ ${entry_hash["$conta@$h"]} != "${hash[$conta]}" || ${entry_expired["$conta@$h"]} != "${expired[$conta]}" ]]; then
        existing+="ALTER USER $q@$(sql_string "$h") IDENTIFIED BY PASSWORD $(sql_string "${hash[$conta]}");"$'\n'
        [[ ${expired[$conta]} != Y ]] || existing+="ALTER USER $q@$(sql_string "$h") PASSWORD EXPIRE;"$'\n'
      fi
      if [[ ${entry_time["$conta@$h"]} != "${STATEMENT_SECONDS[nivel]}" ]]; then
        existing+="ALTER USER $q@$(sql_string "$h") WITH MAX_STATEMENT_TIME ${STATEMENT_SECONDS[nivel]};"$'\n'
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
  while IFS=$'\t' read -r user host _; do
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
      password="admin"
      ((NETWORK_ACCOUNTS)) || expire=""
    else
      password=$(temporary_password)
    fi
    sql=""
    for h in "${hosts[@]}"; do
      sql+="CREATE USER $q@$(sql_string "$h") IDENTIFIED BY $(sql_string "$password") WITH MAX_USER_CONNECTIONS $ACCOUNT_CONNECTIONS MAX_STATEMENT_TIME ${STATEMENT_SECONDS[nivel]}$lock_opt$expire;"$'\n'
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

# The hash the server keeps of password $1 (mysql_native_password: "*" and SHA1(SHA1(password)) in
# capitals), made here so the password never reaches the server in a statement.
password_hash() {
  local h
  h=$(printf '%s' "$1" | openssl sha1 -binary | openssl sha1 -r) || return 1
  h=${h%% *}
  echo "*${h^^}"
}

# $PROVISIONAL_FILE brought to the accounts: it keeps the line of each user whose account still
# has its temporary password (the password expired, and the line's password the account's), and
# nothing else; with no such user it is removed. The file is never a source of passwords: a line
# the accounts do not confirm (changed already, edited by hand, of a user gone) goes.
rewrite_provisional_file() {
  [[ -n $PROVISIONAL_FILE && -e $PROVISIONAL_FILE ]] || return 0
  local rows
  rows=$(client -N -B -e "SELECT HEX(u.LOGIN_USER), MIN(COALESCE(JSON_VALUE(g.Priv, '$.authentication_string'), ''))
      FROM \`$DBNAME\`.usuario u JOIN mysql.global_priv g ON g.User = u.CONTA
      WHERE JSON_VALUE(g.Priv, '$.password_last_changed') = 0 AND u.ATIVO = 'S'
      GROUP BY u.USUARIO_ID, u.LOGIN_USER") || {
    echo "dbserver.sh: não foi possível ler quem ainda tem a senha provisória; $PROVISIONAL_FILE ficou como estava." >&2
    return 0
  }
  local -A pending=()
  local login auth password kept=""
  while IFS=$'\t' read -r login auth; do
    [[ -n $login ]] || continue
    pending[$(from_hex "$login")]=$auth
  done <<<"$rows"
  local -A seen=()
  while IFS=$'\t' read -r login password; do
    [[ -n $login && -n $password && -n ${pending[$login]+x} && -z ${seen[$login]:-} ]] || continue
    [[ $(password_hash "$password") == "${pending[$login]}" ]] || continue
    seen[$login]=1
    kept+="$login"$'\t'"$password"$'\n'
  done < <(tac -- "$PROVISIONAL_FILE" 2>/dev/null)
  if [[ -z $kept ]]; then
    rm -f -- "$PROVISIONAL_FILE"
    return 0
  fi
  (
    umask 077
    printf '%s' "$kept" | tac >"$PROVISIONAL_FILE.new" && mv -f -- "$PROVISIONAL_FILE.new" "$PROVISIONAL_FILE"
  ) || echo "dbserver.sh: não foi possível regravar $PROVISIONAL_FILE." >&2
}

# "senhas provisórias por trocar: N (LOGIN, …)" for the users of DBNAME whose account still has
# its temporary password; nothing when there is none (or the database has no accounts yet).
provisional_status() {
  local logins
  logins=$(client -N -B -e "SELECT HEX(u.LOGIN_USER) FROM \`$DBNAME\`.usuario u
      WHERE u.ATIVO = 'S' AND EXISTS (SELECT 1 FROM mysql.global_priv g
        WHERE g.User = u.CONTA AND JSON_VALUE(g.Priv, '$.password_last_changed') = 0)
      ORDER BY u.LOGIN_USER" 2>/dev/null) || return 0
  local names=() login
  while IFS= read -r login; do
    [[ -z $login ]] || names+=("$(from_hex "$login")")
  done <<<"$logins"
  ((${#names[@]} > 0)) || return 0
  local list
  list=$(printf '%s, ' "${names[@]}")
  echo "senhas provisórias por trocar: ${#names[@]} (${list%, })"
}
