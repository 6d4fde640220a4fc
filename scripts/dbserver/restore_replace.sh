# shellcheck shell=bash
# Part of dbserver.sh: restore --replace, the live database replaced by a backup.
#
# With --replace, DATABASE must exist (the live one, say) and is replaced, after the operator typed
# its name and a safety dump of it was written to DIR: the backup is loaded as above into a
# scratch database, and only then are the tables swapped in one RENAME TABLE (replace_database).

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
# DIR/antes-da-restauracao-<name>-<yyyymmdd-hhmmss>.sql.gz, with dump_options antes-de-trocar (one
# consistent read inside a transaction, so nothing is locked; the archive's bytes as they are, in
# the binary character set; the tables alone, since a restore makes the routines and triggers from
# db/), its owner's alone from the first byte, and prints its path. The dump goes to a
# partial file renamed only when the dump and the compression ended well and the dump says it
# completed: a failure (the dump tool, a full disk) removes it and stops with nothing changed.
safety_dump() {
  local db=$1 file partial errors status=0
  file=$dir/antes-da-restauracao-$db-$(date +%Y%m%d-%H%M%S).sql.gz
  partial=$dir/.${file##*/}.parcial
  [[ ! -e $file ]] || die "a cópia de segurança $file já existe; nada foi alterado"
  errors=$(mktemp)
  local options
  mapfile -t options < <(dump_options antes-de-trocar)
  (
    umask 077
    mariadb-dump --defaults-file="$CLIENTCNF" "${options[@]}" -- "$db" | gzip -1 -c >"$partial"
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
    # shellcheck disable=SC2016 # the server's quotes around names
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
  # shellcheck disable=SC2015 # any of the four failing stops here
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

# The free bytes of the server's folder (CORVANEX_RESTORE_FREE_BYTES stands for them in the tests).
free_bytes() {
  if [[ -n ${CORVANEX_RESTORE_FREE_BYTES:-} ]]; then
    [[ $CORVANEX_RESTORE_FREE_BYTES =~ ^[0-9]{1,18}$ ]] ||
      die "CORVANEX_RESTORE_FREE_BYTES não é um número de bytes: $CORVANEX_RESTORE_FREE_BYTES"
    echo "$((10#$CORVANEX_RESTORE_FREE_BYTES))"
    return
  fi
  df -P -B1 -- "$DATA" | awk 'NR == 2 { print $4 }'
}

# On a primary, restore --replace writes the whole backup twice: its tables (in the scratch
# database, then swapped in) and the binary log, which the primary and its standby keep for
# BINLOG_DAYS days. Before anything is written, the room for both is checked in the server's folder:
# the database's size (the live one's tables and indexes, or the backup file when it is larger) and
# as much again for the binary log. Too little: refused, nothing changed. A server without a role
# keeps no binary log, and a load that fills its disk fails with nothing changed.
check_replace_room() {
  local target=$1 file=$2
  [[ $role == primario ]] || return 0
  local size backup free need
  size=$(client -N -B -e "SELECT COALESCE(SUM(data_length + index_length), 0) FROM information_schema.tables
      WHERE table_schema = '$target'") || die "não foi possível ler o tamanho do banco $target"
  backup=$(stat -c %s -- "$file") || backup=0
  if ((RESTORE_COMPRESSED)); then
    # gzip keeps the size it inflates to (modulo 4 GB): the larger of the two is the better guess.
    local inflated
    inflated=$(gzip -l -- "$file" 2>/dev/null | awk 'NR == 2 { print $2 }')
    [[ $inflated =~ ^[0-9]+$ ]] && ((inflated > backup)) && backup=$inflated
  fi
  ((backup > size)) && size=$backup
  need=$((size * 2))
  free=$(free_bytes) || die "não foi possível ler o espaço livre de $dir"
  [[ $free =~ ^[0-9]+$ ]] || die "não foi possível ler o espaço livre de $dir"
  if ((free < need)); then
    echo "dbserver.sh: Espaço livre insuficiente em $dir: a restauração precisa de cerca de $(((need + 999999) / 1000000)) MB (o banco e o log binário); nada foi mudado." >&2
    echo "O PC da reserva precisa do mesmo espaço livre na pasta do servidor dele: ela recebe a restauração pelo log binário." >&2
    exit 1
  fi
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

  check_replace_room "$target" "$file"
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
# them: the levels' roles given what they lack (the routines were made anew, and what the roles may
# run went with the old ones) before anything is taken from them, an account kept for each user that had one, one with a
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
  rewrite_provisional_file
  write_roles_conf "$(roles_state "${account_host_list[@]}")"
}
