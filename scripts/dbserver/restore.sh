# shellcheck shell=bash
# Part of dbserver.sh: restore, a backup loaded into a new database.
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
  # The rows may hold any bytes (the archive's blobs as they are): every look into the dump reads
  # it as text whatever it holds (grep -a).
  local first last
  if ((RESTORE_COMPRESSED)); then
    # A compressed file cut short (or not gzip at all) fails to inflate to its end: the backup did
    # not end, whatever its first lines say.
    last=$(gzip -dc -- "$file" 2>/dev/null | tail -n 3) || die "O arquivo $file está incompleto: o backup não terminou."
    # head stops reading early: the pipe's status says nothing here.
    first=$(gzip -dc -- "$file" 2>/dev/null | head -n 300 | grep -a -v -E "$ARCHIVE_HEADER_LINES" 2>/dev/null | head -n 5 || true)
  else
    first=$(head -n 300 -- "$file" | grep -a -v -E "$ARCHIVE_HEADER_LINES" 2>/dev/null | head -n 5 || true)
    last=$(tail -n 3 -- "$file")
  fi
  grep -qE '^-- (MariaDB|MySQL) dump ' <<<"$first" || die "O arquivo $file não é um backup do banco."
  grep -q '^-- Dump completed' <<<"$last" || die "O arquivo $file está incompleto: o backup não terminou."
  local databases
  databases=$(dump_text "$file" | grep -a -c '^CREATE DATABASE ' || true)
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
  header=$(dump_text "$file" 2>/dev/null | head -n 300 | grep -a -E "$ARCHIVE_HEADER_LINES" || true)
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
    RESTORE_XML_FILES[i]=$folder/$name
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

# Drops, on the way out of a restore, the databases it made that are still there (RESTORE_DROP) and
# its temporary files; the holding database of a replace is kept when it holds the only copy of
# the tables it took (RESTORE_KEEP_HOLD).
# shellcheck disable=SC2317 # run by the trap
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
  # A look at a backup beside the live database is not the shop's data: on a primary, no session of
  # it (rows, migrations, routines, identity, the record of the restore, a failure's drop) writes
  # the binary log, so neither this server's log nor the standby gets it.
  [[ $role != primario ]] || CLIENT_SESSION_OPTIONS=(--init-command="SET SESSION sql_log_bin = 0")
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
  [[ $role != primario ]] || echo "restauração só neste servidor: a reserva não a recebe."
  restore_report "$target"
}
