# shellcheck shell=bash
# Part of dbserver.sh: the database: its version, what is made of one found there, its first load.
#
# On first start the database (corvanexdb, or $CORVANEX_DB_NAME) is created and the files listed
# in db/load-order.txt (the schema, then the installation data) are loaded into it. root's password
# is the one of the program's fixed connection settings.
#
# A database that exists without the marker of this folder (a data folder copied without it, a
# name given in another case) is never dropped: when it is the program's it is adopted and brought
# up; anybody else's is refused, and kept.

# The database's state in one query: -1 when it does not exist, else its schema version (the
# highest VERSAO of schema_versao; 0 for a database made before the schema recorded one).
db_state() {
  client -N -B --delimiter=// -e "BEGIN NOT ATOMIC
    IF NOT EXISTS (SELECT 1 FROM information_schema.schemata WHERE schema_name = '$DBNAME') THEN
      SELECT -1;
    ELSEIF EXISTS (SELECT 1 FROM information_schema.tables
                    WHERE table_schema = '$DBNAME' AND table_name = 'schema_versao') THEN
      SELECT COALESCE(MAX(VERSAO), 0) FROM \`$DBNAME\`.schema_versao;
    ELSE
      SELECT 0;
    END IF;
  END"
}

# What is made of a database that exists where no marker says this script loaded it (a folder
# copied without its markers, a name typed in another case by an older version, a database put
# there by hand), from what it holds: how many base tables (TABLES, for the messages), how many
# objects of any kind (OBJECTS: tables, views, sequences, routines, events and triggers), whether
# schema_versao is one of its tables (VERSIONED) and whether it holds every table of the first
# schema (FULL: the tables of db/schema.sql that no migration creates, so a database made before
# versions were recorded holds them all). Prints
#   carregar  no object at all: made anew and loaded from the schema
#   adotar    the program's (a version recorded, or every table of the schema): kept as it is and
#             brought up by the migrations
#   recusar   anybody else's (a view, a routine, an event, tables that happen to share a name with
#             some of the program's): left alone
database_verdict() {
  local tables=$1 objects=$2 versioned=$3 full=$4
  if ((objects == 0)); then
    echo carregar
  elif ((versioned || full)); then
    echo adotar
  else
    echo recusar
  fi
}

# The facts database_verdict reads, of database $DBNAME, in one query:
# "TABLES OBJECTS VERSIONED FULL".
database_facts() {
  local names created base count
  local create_table='s/^[[:space:]]*CREATE TABLE (IF NOT EXISTS )?[^A-Za-z0-9_]?([A-Za-z0-9_]+).*/\2/Ip'
  names=$(sed -nE "$create_table" "$SCHEMA_DIR/schema.sql" | tr '[:upper:]' '[:lower:]' | sort -u)
  [[ -n $names ]] || die "não há tabelas em $SCHEMA_DIR/schema.sql"
  created=$(cat -- "$SCHEMA_DIR"/migrations/*.sql 2>/dev/null | sed -nE "$create_table" |
    tr '[:upper:]' '[:lower:]' | sort -u)
  base=$(comm -23 <(printf '%s\n' "$names") <(printf '%s\n' "$created"))
  [[ -n $base ]] || die "todas as tabelas de $SCHEMA_DIR/schema.sql vêm de migrações"
  count=$(wc -l <<<"$base")
  # shellcheck disable=SC2001 # each line quoted
  base=$(sed "s/.*/'&'/" <<<"$base" | paste -sd, -)
  client -N -B -e "SELECT
      (SELECT COUNT(*) FROM information_schema.tables
        WHERE table_schema = '$DBNAME' AND table_type = 'BASE TABLE'),
      (SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = '$DBNAME')
        + (SELECT COUNT(*) FROM information_schema.routines WHERE routine_schema = '$DBNAME')
        + (SELECT COUNT(*) FROM information_schema.events WHERE event_schema = '$DBNAME')
        + (SELECT COUNT(*) FROM information_schema.triggers WHERE trigger_schema = '$DBNAME'),
      (SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = '$DBNAME'
          AND table_type = 'BASE TABLE' AND table_name = 'schema_versao'),
      (SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = '$DBNAME'
          AND table_type = 'BASE TABLE' AND table_name IN ($base)) = $count" | tr '\t' ' '
}

# How much a database holds, for a refusal: "N tabelas", and the other objects when it has any.
database_contents() {
  local tables=$1 objects=$2
  if ((objects > tables)); then
    echo "$tables tabelas e mais $((objects - tables)) objetos (visões, rotinas, eventos ou gatilhos)"
  else
    echo "$tables tabelas"
  fi
}

# Creates the database and loads the schema and the installation data, once per database name;
# never drops a database that holds any object (database_verdict). The marker file is written last, so
# an interrupted load starts over at the next start. The version of a database that was there is
# left in DB_VERSION (so an up-to-date start costs no round trip more than before versions), and
# the number of tables of one adopted in ADOPTED_TABLES.
DB_VERSION=
ADOPTED_TABLES=
create_database() {
  local marker=$dir/.loaded-$DBNAME
  local state
  state=$(db_state) || die "não foi possível consultar o servidor"
  if [[ $state != -1 ]]; then
    if [[ -e $marker ]]; then
      DB_VERSION=$state
      return 0
    fi
    local facts tables objects versioned full
    facts=$(database_facts) || die "não foi possível ler as tabelas do banco $DBNAME"
    read -r tables objects versioned full <<<"$facts"
    case $(database_verdict "$tables" "$objects" "$versioned" "$full") in
      adotar)
        DB_VERSION=$state
        ADOPTED_TABLES=$tables
        touch -- "$marker"
        return 0
        ;;
      recusar)
        die "o banco $DBNAME já existe em $dir com $(database_contents "$tables" "$objects") e não é um banco deste programa; nada foi apagado."
        ;;
    esac
  fi
  rm -f -- "$marker"
  FRESH_DATABASE=1
  local file
  client -e "DROP DATABASE IF EXISTS \`$DBNAME\`;
             CREATE DATABASE \`$DBNAME\` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;" ||
    die "não foi possível criar o banco $DBNAME"
  while IFS= read -r file || [[ -n $file ]]; do
    file=${file%%#*}
    file=${file//[[:space:]]/}
    [[ -n $file ]] || continue
    [[ -r $SCHEMA_DIR/$file ]] || die "falta $SCHEMA_DIR/$file (listado em load-order.txt)"
    client --database="$DBNAME" <"$SCHEMA_DIR/$file" || die "a carga de $file em $DBNAME falhou"
  done <"$SCHEMA_DIR/load-order.txt"
  touch -- "$marker"
}
