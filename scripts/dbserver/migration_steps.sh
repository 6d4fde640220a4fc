# shellcheck shell=bash
# Part of dbserver.sh: the shell steps migrations need beyond their SQL.
#
# A migration NNN_name.sql whose rows need more than SQL has a file NNN_name.step beside it in
# db/migrations naming one of the functions below (comments after # and blank lines aside). The
# function gets the migration's file name and prints statements, which run after the migration's
# own in the same run of the client, so the version is recorded only when they ran too.
readonly MIGRATION_STEP_FUNCTIONS=(hash_passwords)

# True when $1 is one of MIGRATION_STEP_FUNCTIONS (and so a function of this script).
is_migration_step() {
  local known
  for known in "${MIGRATION_STEP_FUNCTIONS[@]}"; do
    [[ $1 == "$known" ]] && declare -F -- "$known" >/dev/null && return 0
  done
  return 1
}

# What step file $1 holds, its comments and blank space left out (the words on one line).
migration_step_text() {
  sed -e 's/#.*//' -- "$1" | tr -s '[:space:]' ' ' | sed -e 's/^ //' -e 's/ $//'
}

# The program that hashes the users' passwords (built with the program, tools/hash_senhas.cpp):
# VONDREL_HASH_SENHAS when set; else, for the script's copy in <prefix>/share/vondrel (installed)
# or <build>/share/vondrel, the program in <prefix>/bin or <build>/bin; else the one on the PATH.
# run.sh and the tests name the build's in VONDREL_HASH_SENHAS, since they run the script of the
# source tree, which cannot know the build folder.
readonly HASH_PROGRAM=vondrel_hash_senhas
# shellcheck disable=SC2317 # run by hash_passwords, a step run by name
hash_program() {
  local name=$1 found beside=$SCRIPT_DIR/../../bin/$HASH_PROGRAM
  if [[ -n ${VONDREL_HASH_SENHAS:-} ]]; then
    [[ -x $VONDREL_HASH_SENHAS && -f $VONDREL_HASH_SENHAS ]] ||
      die "VONDREL_HASH_SENHAS não é um programa: $VONDREL_HASH_SENHAS; a migração $name não foi aplicada"
    echo "$VONDREL_HASH_SENHAS"
  elif [[ $SCHEMA_DIR == "$SCRIPT_DIR/db" && -x $beside ]]; then
    echo "$beside"
  elif found=$(command -v "$HASH_PROGRAM"); then
    echo "$found"
  else
    die "a migração $name precisa do programa $HASH_PROGRAM, que guarda as senhas dos usuários como hash, e ele não foi encontrado (nem em VONDREL_HASH_SENHAS, nem ao lado da instalação, nem no PATH). Compile-o (cmake --build PASTA --target $HASH_PROGRAM) e indique-o em VONDREL_HASH_SENHAS=PASTA/bin/$HASH_PROGRAM; nada foi alterado em $DBNAME."
  fi
}

# The step of 010_senhas_hash: the statements that store each password kept in clear (NULL and empty
# included) as its hash. The rows travel from the client to the program through a pipe, in
# hexadecimal; the program prints only ids and hashes. A database whose passwords are all hashed
# already needs no program.
# shellcheck disable=SC2317 # run by name, from 010_senhas_hash.step
hash_passwords() {
  local name=$1 rows program sql
  rows=$(client -N -B --database="$DBNAME" -e "SELECT USUARIO_ID, IFNULL(HEX(SENHA_USER), '') FROM usuario
      WHERE SENHA_USER IS NULL OR SENHA_USER NOT LIKE BINARY '\$pbkdf2-sha256\$%' ORDER BY USUARIO_ID") ||
    die "a migração $name não conseguiu ler as senhas de $DBNAME; nada foi alterado"
  [[ -n $rows ]] || return 0
  program=$(hash_program "$name") || exit 1
  sql=$(printf '%s\n' "$rows" | "$program") || die "$program falhou; a migração $name não foi aplicada"
  printf '%s\n' "$sql"
}
