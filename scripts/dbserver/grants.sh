# shellcheck shell=bash
# Part of dbserver.sh: the levels' roles brought to what db/papeis.sql gives, under a selling shop.
#
# db/papeis.sql is the one place the roles' grants are written. It is not run on the roles the
# tills use: it runs on roles of this run's own names (<database>~<pid>#nivel3, ...), out of the
# binary log, and what it gave them is compared, privilege by privilege (a column's privilege
# apart), with what the live roles hold (SHOW GRANTS FOR each): first every missing one is granted,
# and only then what the file no longer gives is revoked; the run's roles are dropped. A till's
# statement never meets a role without its rights, not even for a moment.
#
# DIR/roles.conf (key=value lines, read, never run) keeps what the grants were last made from: the
# database, the SHA-256 of db/papeis.sql with the database's name put in, the versions of the
# schema and the hosts of the users' accounts. A start that finds all four as they are runs no
# GRANT and no REVOKE on the roles (nor, through user_accounts, on the users' accounts, which
# change only where they differ). A missing, unreadable or other database's roles.conf is no
# reason to skip: the grants are compared and applied, nothing revoked first.
readonly ROLES_CONF=$dir/roles.conf

# db/papeis.sql with the database's name put in.
roles_file_text() {
  [[ -r $SCHEMA_DIR/papeis.sql ]] || die "falta $SCHEMA_DIR/papeis.sql"
  sed "s/@BANCO@/$DBNAME/g" -- "$SCHEMA_DIR/papeis.sql"
}

# roles.conf's lines for the grants of DBNAME with the account hosts $@.
roles_state() {
  local sha versions
  sha=$(roles_file_text | sha256sum) || die "não foi possível ler $SCHEMA_DIR/papeis.sql"
  sha=${sha%% *}
  versions=$(client -N -B -e "SELECT GROUP_CONCAT(VERSAO ORDER BY VERSAO) FROM \`$DBNAME\`.schema_versao") ||
    die "não foi possível ler a versão do banco $DBNAME"
  local IFS=,
  printf 'banco=%s\npapeis_sha256=%s\nversao=%s\nhosts=%s\n' "$DBNAME" "$sha" "$versions" "$*"
}

# True when roles.conf holds exactly state $1.
roles_unchanged() {
  [[ -r $ROLES_CONF ]] || return 1
  local kept
  kept=$(grep -v '^#' -- "$ROLES_CONF" 2>/dev/null) || return 1
  [[ $kept == "${1%$'\n'}" ]]
}

write_roles_conf() {
  (
    umask 077
    {
      echo "# dbserver.sh: what the levels' roles were last made from; a start that finds them as they are grants nothing"
      printf '%s\n' "$1"
    } >"$ROLES_CONF.new" && mv -f -- "$ROLES_CONF.new" "$ROLES_CONF"
  ) || echo "dbserver.sh: não foi possível gravar $ROLES_CONF; o próximo start compara os papéis de novo." >&2
}

# The SHOW GRANTS lines (standard input) of role $1 as one privilege a line: "<privilege>\t<object>",
# a column's privilege one column at a time ("UPDATE (`PRECO`)"), a role held "@papel\t<role>";
# USAGE left out. Only what the role was given itself: SHOW GRANTS adds the lines of the roles it
# holds (each naming that role after TO), which are left out.
grant_atoms() {
  awk -v grantee="\`$1\`" '
    function emit(priv, obj,   open, cols, n, i, c) {
      sub(/^ +/, "", priv); sub(/ +$/, "", priv)
      if (priv == "" || priv == "USAGE") return
      open = index(priv, "(")
      if (open == 0) { print priv "\t" obj; return }
      cols = substr(priv, open + 1); sub(/\) *$/, "", cols)
      n = split(cols, c, /, */)
      for (i = 1; i <= n; i++) print substr(priv, 1, open - 1) "(" c[i] ")\t" obj
    }
    /^GRANT / {
      line = substr($0, 7)
      sub(/ WITH (GRANT|ADMIN) OPTION$/, "", line)
      to = 0
      for (i = length(line) - 3; i > 0; i--) if (substr(line, i, 4) == " TO ") { to = i; break }
      if (to == 0 || substr(line, to + 4) != grantee) next
      head = substr(line, 1, to - 1)
      on = index(head, " ON ")
      if (on == 0) { print "@papel\t" head; next }
      privs = substr(head, 1, on - 1); obj = substr(head, on + 4)
      depth = 0; tick = 0; cur = ""
      for (i = 1; i <= length(privs); i++) {
        ch = substr(privs, i, 1)
        if (ch == "`") tick = !tick
        else if (!tick && ch == "(") depth++
        else if (!tick && ch == ")") depth--
        if (ch == "," && depth == 0 && !tick) { emit(cur, obj); cur = ""; continue }
        cur = cur ch
      }
      emit(cur, obj)
    }' | LC_ALL=C sort -u
}

# The statements that bring role $1 (quoted as SHOW GRANTS quotes it) from privileges $2 to $3
# (grant_atoms lines): $4 grant (what $3 has and $2 lacks) or revoke (the other way).
role_changes() {
  local role=$1 from=$2 to=$3 kind=$4 priv obj
  while IFS=$'\t' read -r priv obj; do
    [[ -n $priv ]] || continue
    if [[ $priv == @papel ]]; then
      [[ $kind == grant ]] && echo "GRANT $obj TO $role;" || echo "REVOKE $obj FROM $role;"
    else
      [[ $kind == grant ]] && echo "GRANT $priv ON $obj TO $role;" || echo "REVOKE $priv ON $obj FROM $role;"
    fi
  done < <(if [[ $kind == grant ]]; then
    LC_ALL=C comm -13 <(printf '%s\n' "$from") <(printf '%s\n' "$to")
  else
    LC_ALL=C comm -23 <(printf '%s\n' "$from") <(printf '%s\n' "$to")
  fi)
}

# The roles of the levels in DBNAME brought to what db/papeis.sql gives: granted what they lack,
# then revoked what the file no longer gives (see the top of this file).
program_roles() {
  local stage="${DBNAME}~$$#" text
  text=$(roles_file_text) || exit 1
  drop_stage_roles_left
  ROLES_STAGE=$stage
  local quiet=""
  [[ $role != primario ]] || quiet="SET SESSION sql_log_bin = 0;"
  # The file's roles, named after this run: "'<db>#" becomes "'<db>~<pid>#" wherever a role is named.
  printf '%s\n%s\n' "$quiet" "${text//"$DBNAME#"/"$stage"}" | client --database="$DBNAME" ||
    roles_fail "não foi possível ler os papéis dos níveis do banco $DBNAME em $SCHEMA_DIR/papeis.sql; nada foi mudado neles"
  local staged
  staged=$(client -N -B -e "SELECT User FROM mysql.user WHERE is_role = 'Y'
      AND LEFT(User, CHAR_LENGTH($(sql_string "$stage"))) = $(sql_string "$stage") ORDER BY User") ||
    roles_fail "não foi possível ler os papéis dos níveis do banco $DBNAME"
  local name real wanted held grants="" revokes="" creates=""
  while IFS= read -r name; do
    [[ -n $name ]] || continue
    real="$DBNAME#${name#"$stage"}"
    creates+="CREATE ROLE IF NOT EXISTS $(sql_string "$real");"$'\n'
  done <<<"$staged"
  [[ -z $creates ]] || client <<<"$creates" || roles_fail "não foi possível criar os papéis dos níveis do banco $DBNAME"
  while IFS= read -r name; do
    [[ -n $name ]] || continue
    real="$DBNAME#${name#"$stage"}"
    wanted=$(client -N -B -r -e "SHOW GRANTS FOR $(sql_string "$name")" | sed "s/$stage/$DBNAME#/g" | grant_atoms "$real") ||
      roles_fail "não foi possível ler os privilégios de $name"
    held=$(client -N -B -r -e "SHOW GRANTS FOR $(sql_string "$real")" | grant_atoms "$real") ||
      roles_fail "não foi possível ler os privilégios de $real"
    grants+=$(role_changes "\`$real\`" "$held" "$wanted" grant)$'\n'
    revokes+=$(role_changes "\`$real\`" "$held" "$wanted" revoke)$'\n'
  done <<<"$staged"
  if [[ -n ${grants//$'\n'/} ]]; then
    client --database="$DBNAME" <<<"$grants" || roles_fail "não foi possível dar aos papéis dos níveis de $DBNAME o que $SCHEMA_DIR/papeis.sql dá"
  fi
  if [[ -n ${revokes//$'\n'/} ]]; then
    client --database="$DBNAME" <<<"$revokes" || roles_fail "não foi possível tirar dos papéis dos níveis de $DBNAME o que $SCHEMA_DIR/papeis.sql não dá mais"
  fi
  drop_stage_roles
}
ROLES_STAGE=""

# die, the roles of this run dropped first.
roles_fail() {
  drop_stage_roles
  die "$@"
}

# The roles a run that was killed halfway left (its process gone).
drop_stage_roles_left() {
  local names name pid
  names=$(client -N -B -e "SELECT User FROM mysql.user WHERE is_role = 'Y'
      AND LEFT(User, CHAR_LENGTH($(sql_string "$DBNAME~"))) = $(sql_string "$DBNAME~")" 2>/dev/null) || return 0
  while IFS= read -r name; do
    pid=${name#"$DBNAME~"}
    pid=${pid%%#*}
    [[ $pid =~ ^[0-9]+$ ]] || continue
    ! kill -0 "$pid" 2>/dev/null || continue
    ROLES_STAGE="$DBNAME~$pid#"
    drop_stage_roles
  done <<<"$names"
}

# Drops the roles of this run (a start that ended halfway leaves none behind).
drop_stage_roles() {
  [[ -n $ROLES_STAGE ]] || return 0
  local names drops="" name
  names=$(client -N -B -e "SELECT User FROM mysql.user WHERE is_role = 'Y'
      AND LEFT(User, CHAR_LENGTH($(sql_string "$ROLES_STAGE"))) = $(sql_string "$ROLES_STAGE")" 2>/dev/null) || return 0
  while IFS= read -r name; do
    [[ -z $name ]] || drops+="DROP ROLE IF EXISTS $(sql_string "$name");"
  done <<<"$names"
  [[ $role != primario ]] || drops="SET SESSION sql_log_bin = 0;$drops"
  [[ -z $drops ]] || client -e "$drops" >/dev/null 2>&1 || true
  ROLES_STAGE=""
}

# The levels' roles and the users' accounts of DBNAME at hosts $@, at a start: the roles compared
# and applied only when roles.conf says something they were made from changed.
roles_and_accounts() {
  local state
  state=$(roles_state "$@")
  roles_unchanged "$state" || program_roles
  user_accounts "$@"
  rewrite_provisional_file
  write_roles_conf "$state"
}
