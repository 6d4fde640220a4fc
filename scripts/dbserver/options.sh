# shellcheck shell=bash
# Part of dbserver.sh: the command line: the command, DIR and the options, each checked as it is read.

# The value of an option that takes one: "--opt VALUE" or "--opt=VALUE".
need_value() {
  [[ $# -ge 2 && -n $2 ]] || die "$1 precisa de um valor"
}

# Reads the command line into command, dir (and given_dir, as typed), the restore's arguments and
# the opt_* values; anything it does not know ends in the usage.
parse_command_line() {
  command=${1:-}
  [[ -n $command ]] || usage
  shift
  restore_file=""
  restore_db=""
  restore_replace=0
  if [[ $command == restore ]]; then
    restore_args=()
    for arg in "$@"; do
      case $arg in
        --replace) restore_replace=1 ;;
        -*) usage ;;
        *) restore_args+=("$arg") ;;
      esac
    done
    ((${#restore_args[@]} == 2 || ${#restore_args[@]} == 3)) || usage
    # The live database is replaced only when it is named.
    ((!restore_replace || ${#restore_args[@]} == 3)) || usage
    restore_file=${restore_args[1]}
    restore_db=${restore_args[2]:-corvanexdb_restaurado}
    set -- "${restore_args[0]}"
  fi
  dir=""
  fresh=0
  remove=0
  # start's network options (empty: not given)
  opt_listen=""
  opt_port=""
  opt_names=()
  opt_clients=""
  opt_cert=""
  opt_key=""
  opt_ca=""
  opt_local=0
  # start's roles: a primary, or a standby of HOST[:PORT] seeded with what FOLDER holds
  opt_primary=0
  opt_standby_of=""
  opt_from=""
  # a primary's standby as the stations reach it: its certificate is issued here, and every start
  # asks it first whether it was promoted
  opt_standby_address=""
  opt_standby_names=()
  # install's options
  opt_host=""
  opt_admin=""
  opt_admin_password_file=""
  opt_database=""
  opt_out=""
  while (($# > 0)); do
    arg=$1
    shift
    value=""
    if [[ $arg == --*=* ]]; then
      value=${arg#*=}
      arg=${arg%%=*}
      set -- "$value" "$@"
    fi
    case $command:$arg in
      start:--fresh) fresh=1 ;;
      stop:--remove) remove=1 ;;
      start:--local) opt_local=1 ;;
      start:--primary) opt_primary=1 ;;
      start:--new-password | install:--new-password)
        die "--new-password não existe mais: o arquivo das estações não guarda senha (cada pessoa entra com a sua); a senha de um usuário muda em Usuários, Alterar" ;;
      start:--listen | start:--port | start:--name | start:--clients | start:--cert | start:--key | start:--ca | \
        start:--standby-of | start:--from | start:--standby-address | start:--standby-name | \
        install:--host | install:--port | install:--admin | install:--admin-password-file | install:--ca | \
        install:--database | install:--clients | install:--out)
        need_value "$arg" "$@"
        case $arg in
          --listen) opt_listen=$1 ;;
          --port) opt_port=$1 ;;
          --name) opt_names+=("$1") ;;
          --clients) opt_clients=$1 ;;
          --cert) opt_cert=$1 ;;
          --key) opt_key=$1 ;;
          --ca) opt_ca=$1 ;;
          --host) opt_host=$1 ;;
          --admin) opt_admin=$1 ;;
          --admin-password-file) opt_admin_password_file=$1 ;;
          --database) opt_database=$1 ;;
          --out) opt_out=$1 ;;
          --standby-of) opt_standby_of=$1 ;;
          --from) opt_from=$1 ;;
          --standby-address) opt_standby_address=$1 ;;
          --standby-name) opt_standby_names+=("$1") ;;
        esac
        shift
        ;;
      *:-*) usage ;;
      install:*) usage ;;
      *)
        [[ -z $dir ]] || usage
        dir=$arg
        ;;
    esac
  done
  # A primary and a standby at once is no role.
  ((opt_primary)) && [[ -n $opt_standby_of ]] && usage
  [[ -z $opt_standby_of || ( -z $opt_standby_address && ${#opt_standby_names[@]} -eq 0 ) ]] || usage
  dir=${dir:-${CORVANEX_ROOT:-$HOME/Corvanex}/mysql}
  given_dir=$dir
  dir=$(realpath -m -- "$dir")
}
