#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# The program's own MariaDB server, private to one folder:
#
#   dbserver.sh start  [DIR] [--fresh]    start it (creating the data and the database on first start)
#   dbserver.sh stop   [DIR] [--remove]   shut it down cleanly (and delete DIR afterwards)
#   dbserver.sh status [DIR]              print "em execução" (exit 0) and the role, or "parado" (exit 3)
#   dbserver.sh start  [DIR] --listen ADDR [--port P] [--name NAME]... [--clients PATTERN]
#                      [--cert FILE --key FILE [--ca FILE]]
#                                         serve the shop's network too (TLS only), see below
#   dbserver.sh start  [DIR] --local      back to the socket alone
#   dbserver.sh install --host H [--port P] --admin USER [--admin-password-file FILE] [--ca FILE]
#                      [--database NAME] [--clients PATTERN] [--out FOLDER]
#                                         the program's database on a MariaDB server the shop runs
#   dbserver.sh restore DIR FILE [DATABASE]
#                                         load a backup file (a dump, or a dump through gzip:
#                                         *.gz) into a new database of the running server
#                                         (default corvanexdb_restaurado)
#   dbserver.sh restore DIR FILE DATABASE --replace
#                                         replace database DATABASE, the live one included, by
#                                         the backup, after a confirmation and a safety dump
#   dbserver.sh start  [DIR] --primary [--standby-address HOST[:PORT] [--standby-name NAME]...]
#                                         (with the network served) a primary: its standby follows it;
#                                         the standby's certificate is issued here for that address
#                                         and names, and each start asks it first whether it was
#                                         promoted (one primary at a time)
#   dbserver.sh start  [DIR] --standby-of HOST[:PORT] --from FOLDER --listen ADDR [--port P]...
#                                         on an empty folder: a standby of that primary, seeded and
#                                         kept by the server's own replication (FOLDER: the primary's
#                                         DIR/reserva, carried to this computer)
#   dbserver.sh promote [DIR]             the standby becomes the primary (its primary stopped)
#
# This file reads the command line and runs the command; the work is done by its parts, one file
# per job in the folder dbserver/ beside it (scripts/dbserver/ in the source tree, and
# <prefix>/share/vondrel/dbserver/ where it is installed), each of which says what it does:
#   common.sh           the fixed settings, die and usage
#   options.sh          the command line
#   server.sh           the server folder, launch, stop, start
#   database.sh         the database: its version, the verdict on one found there, the first load
#   migrations.sh       db/migrations checked and applied
#   migration_steps.sh  the shell steps a migration names in its NNN_name.step file
#   network.sh          serving the network (rede.conf)
#   tls.sh              the server certificate and its CA
#   accounts.sh         root, the old shared accounts, the users' accounts
#   grants.sh           the levels' roles brought to db/papeis.sql, granting before revoking
#   stations.sh         the station folders
#   install.sh          install, on a server the shop runs
#   restore.sh          restore into a new database
#   restore_replace.sh  restore --replace
#   roles.sh            the primary and the standby's roles, promote, status
#   one_primary.sh      one primary at a time: the standby asked at start, its certificate
#   standby.sh          a standby made and kept
#   dump_options.sh     the dump tool's options of the seed and of restore --replace's safety copy
set -euo pipefail

# The parts are found from this file's real path, so a link to it (or the copy an installation
# puts in <prefix>/share/vondrel with the parts beside it) runs the parts of its own tree.
SCRIPT_DIR=$(dirname -- "$(realpath -- "${BASH_SOURCE[0]}")")
readonly PARTS_DIR=$SCRIPT_DIR/dbserver
if [[ ! -r $PARTS_DIR/common.sh ]]; then
  echo "dbserver.sh: não há as partes do script em $PARTS_DIR (elas vêm com ele, na pasta dbserver ao seu lado)" >&2
  exit 1
fi
# shellcheck source=dbserver/common.sh
source "$PARTS_DIR/common.sh"
# The database files: db/ beside the script where it is installed (<prefix>/share/vondrel), or
# scripts/../db in the source tree.
SCHEMA_DIR=$SCRIPT_DIR/db
[[ -d $SCHEMA_DIR ]] || SCHEMA_DIR=$(cd "$SCRIPT_DIR/.." && pwd)/db
[[ -d $SCHEMA_DIR ]] || die "não há pasta db ao lado do script ($SCRIPT_DIR/db) nem acima dele ($SCHEMA_DIR)"

# shellcheck source=dbserver/options.sh
source "$PARTS_DIR/options.sh"
parse_command_line "$@"

# The parts hold top-level settings made from DIR, so they are read once DIR is known.
# shellcheck source=dbserver/dump_options.sh
source "$PARTS_DIR/dump_options.sh"
# shellcheck source=dbserver/server.sh
source "$PARTS_DIR/server.sh"
# shellcheck source=dbserver/database.sh
source "$PARTS_DIR/database.sh"
# shellcheck source=dbserver/migrations.sh
source "$PARTS_DIR/migrations.sh"
# shellcheck source=dbserver/migration_steps.sh
source "$PARTS_DIR/migration_steps.sh"
# shellcheck source=dbserver/network.sh
source "$PARTS_DIR/network.sh"
# shellcheck source=dbserver/tls.sh
source "$PARTS_DIR/tls.sh"
# shellcheck source=dbserver/accounts.sh
source "$PARTS_DIR/accounts.sh"
# shellcheck source=dbserver/grants.sh
source "$PARTS_DIR/grants.sh"
# shellcheck source=dbserver/stations.sh
source "$PARTS_DIR/stations.sh"
# shellcheck source=dbserver/install.sh
source "$PARTS_DIR/install.sh"
# shellcheck source=dbserver/restore.sh
source "$PARTS_DIR/restore.sh"
# shellcheck source=dbserver/restore_replace.sh
source "$PARTS_DIR/restore_replace.sh"
# shellcheck source=dbserver/roles.sh
source "$PARTS_DIR/roles.sh"
# shellcheck source=dbserver/standby.sh
source "$PARTS_DIR/standby.sh"
# shellcheck source=dbserver/one_primary.sh
source "$PARTS_DIR/one_primary.sh"

case $command in
  start) start ;;
  install) install ;;
  restore) restore ;;
  stop)
    stop_server
    ((remove)) && remove_dir
    ;;
  promote) promote ;;
  status)
    if server_pid >/dev/null; then
      echo "em execução"
      role_status
      DBNAME=${DBNAME,,}
      # Temporary passwords are handed out and changed at the primary; a standby's copy of the
      # accounts says nothing its owner can act on there.
      [[ $role == reserva ]] || provisional_status
    else
      echo parado
      exit 3
    fi
    ;;
  *) usage ;;
esac
exit 0
