# shellcheck shell=bash
# Part of dbserver.sh: the migrations of db/migrations, checked and applied in order.
#
# Every start brings the database to the schema's version: the migrations db/migrations/NNN_*.sql
# numbered above the version the database records (table schema_versao) run in order, each recorded
# when it has run whole. A migration that fails stops the start (exit 1) with its name and the
# server's text, and the database keeps the version it had; a database of a version newer than the
# migrations here is refused and left untouched. This is the only road that changes the schema:
# the program's connect applies no migration (it refuses a database of another version and sends
# the operator here), and install applies the same files with the same rules. Each migration runs
# under a server lock, so two starts never apply one at once. A *.sql file of db/migrations not
# named NNN_name.sql, or a gap in the numbers from 001, is refused before anything runs.

# The migrations of $SCHEMA_DIR/migrations, in MIGRATION_FILES: every *.sql file there must be
# named NNN_name.sql and the numbers go 001, 002, ... without a gap. A migration that needs a shell
# step beyond its SQL has a file NNN_name.step beside it naming the step's function, one of
# MIGRATION_STEP_FUNCTIONS (migration_steps.sh), kept in MIGRATION_STEPS at the migration's place.
# Checked before anything is started or changed, so a folder that breaks a rule applies nothing.
MIGRATION_FILES=()
MIGRATION_STEPS=()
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
  MIGRATION_STEPS=()
  local number step
  for file in "$folder"/*.step; do
    [[ -e $file ]] || continue
    name=${file##*/}
    [[ $name =~ ^([0-9]{3})_[A-Za-z0-9_.-]+\.step$ ]] ||
      die "arquivo inesperado em $folder: $name (o passo de uma migração se chama como ela, NNN_nome.step); nada foi aplicado"
    number=$((10#${BASH_REMATCH[1]}))
    # The step of a migration later than those here (a folder of an earlier version) has nothing to do.
    ((number <= ${#MIGRATION_FILES[@]})) || continue
    if ((number < 1)) || [[ ${MIGRATION_FILES[number - 1]##*/} != "${name%.step}.sql" ]]; then
      die "o passo $file não é de nenhuma migração (o passo de NNN_nome.sql se chama NNN_nome.step); nada foi aplicado"
    fi
    step=$(migration_step_text "$file")
    is_migration_step "$step" ||
      die "o passo $file nomeia \"$step\", que não é uma função de passo deste script (são: ${MIGRATION_STEP_FUNCTIONS[*]}); nada foi aplicado"
    MIGRATION_STEPS[number - 1]=$step
  done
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

# The statements of the step a migration needs beyond its SQL, by number, as its step file named
# it (none for most), made before the migration runs, over the rows as they are then.
migration_step() {
  local step=${MIGRATION_STEPS[$1 - 1]:-}
  [[ -z $step ]] || "$step" "$2"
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
