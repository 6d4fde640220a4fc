# shellcheck shell=bash
# Part of dbserver.sh: what every part uses: the fixed settings, the refusal and the usage.

readonly ROOT_PASSWORD=302219
# The accounts every station shared in earlier versions: dropped wherever they are.
readonly OLD_SHARED_ACCOUNTS=(vondrel_estacao corvanex_consulta)
readonly WAIT_SECONDS=30
# How long a start waits for another start (or an install) to finish applying a migration.
readonly MIGRATION_LOCK_SECONDS=3600

die() {
  echo "dbserver.sh: $*" >&2
  exit 1
}

usage() {
  cat >&2 <<'EOF'
usage: dbserver.sh start [DIR] [--fresh] [--listen ADDR [--port P] [--name NAME]... [--clients PATTERN]
                         [--cert FILE --key FILE [--ca FILE]]] [--local]
       dbserver.sh start [DIR] --primary [--standby-address HOST[:PORT] [--standby-name NAME]...]
       dbserver.sh start [DIR] --standby-of HOST[:PORT] --from FOLDER --listen ADDR [--port P] [--name NAME]...
       dbserver.sh promote [DIR]
       dbserver.sh stop [DIR] [--remove]
       dbserver.sh status [DIR]
       dbserver.sh restore DIR FILE [DATABASE]
       dbserver.sh restore DIR FILE DATABASE --replace
       dbserver.sh install --host H [--port P] --admin USER [--admin-password-file FILE] [--ca FILE]
                           [--database NAME] [--clients PATTERN] [--out FOLDER]
EOF
  exit 2
}

