# shellcheck shell=bash
# Part of dbserver.sh: serving the shop's network (start --listen).
#
# Serving the network (start --listen): TCP clients must use TLS 1.2 or later; the certificate is
# the one in DIR/tls (made here from a CA of its own unless the shop gives --cert/--key); root logs
# in on the socket only; at the stations each person logs in with their own account (above), from
# the host --clients. DIR/estacao/conexao.cnf and ca.pem are what each station copies into its root
# folder: the server, its port, the CA and the database, and no account or password. While the
# network is served the program on this computer logs in as each person too, over the server's
# socket: when DIR is a root folder's private server (<root>/mysql, where the program looks for it)
# <root>/conexao.cnf is kept as this computer's own station file naming the socket, and a start
# without --listen removes it again. A shop's certificate
# (--cert) must name every name the stations reach the server by, or the start is refused before
# anything is made.
# The choice is kept in DIR/rede.conf.

# ---------------------------------------------------------------------------------------------
# Serving the shop's network (start --listen ...)
#
# The choice is kept in DIR/rede.conf (key=value lines, read, never run), so a later start without
# options serves the same way; start --local deletes it. The server's certificate, its key and the
# CA are in DIR/tls (the owner's alone); what the stations copy in DIR/estacao.
readonly NETCONF=$dir/rede.conf
readonly TLS_DIR=$dir/tls
readonly STATION_DIR=$dir/estacao
# The choice the running server was launched with; a start with another choice restarts it.
readonly LAUNCHED=$dir/.rede-em-uso


net_listen=""
net_port=""
net_clients=""
net_names=()
net_cert=""  # "gerado" (made here) or "proprio" (the shop's, from --cert)

is_port() {
  [[ $1 =~ ^[0-9]{1,5}$ ]] && ((10#$1 >= 1 && 10#$1 <= 65535))
}

is_ip() {
  [[ $1 =~ ^[0-9]{1,3}(\.[0-9]{1,3}){3}$ || $1 == *:* ]]
}

is_wildcard() {
  [[ $1 == 0.0.0.0 || $1 == :: ]]
}

# An address to listen on must be one of this machine's (some systems let a server bind any
# address and then it serves nobody). Names are left to the server to resolve.
check_own_address() {
  local a=$1
  is_ip "$a" || return 0
  is_wildcard "$a" && return 0
  [[ $a =~ ^127\. || $a == ::1 ]] && return 0
  command -v ip >/dev/null || return 0
  local addrs
  addrs=$(ip -o addr show 2>/dev/null | awk '{ sub(/\/.*/, "", $4); print $4 }')
  grep -qixF -- "$a" <<<"$addrs" || die "--listen: este computador não tem o endereço $a"
}

# A value kept in a file of ours must not carry what would break its lines or the SQL.
check_clients() {
  [[ $1 =~ ^[A-Za-z0-9.%_:/-]{1,255}$ ]] || die "--clients não é um padrão de endereços: $1"
  [[ ${1,,} != localhost ]] || die "--clients não pode ser localhost: esse endereço é o do soquete deste computador"
}

check_name() {
  [[ $1 =~ ^[A-Za-z0-9.:-]{1,253}$ ]] || die "--name não é um nome ou endereço: $1"
}

load_netconf() {
  net_listen="" net_port="" net_clients="" net_names=() net_cert=""
  [[ -r $NETCONF ]] || return 0
  local key value
  while IFS='=' read -r key value; do
    case $key in
      listen) net_listen=$value ;;
      port) net_port=$value ;;
      clients) net_clients=$value ;;
      name) net_names+=("$value") ;;
      certificado) net_cert=$value ;;
    esac
  done <"$NETCONF"
  [[ -n $net_listen ]] || die "$NETCONF não diz o endereço a servir; rode start --listen ENDEREÇO ou start --local"
}

write_netconf() {
  (
    umask 077
    {
      echo "# dbserver.sh start: how this server serves the network (start --local takes it back)"
      echo "listen=$net_listen"
      echo "port=$net_port"
      echo "clients=$net_clients"
      local n
      for n in "${net_names[@]}"; do echo "name=$n"; done
      echo "certificado=$net_cert"
    } >"$NETCONF.new"
    mv -f -- "$NETCONF.new" "$NETCONF"
  )
}

# What this start serves: the kept choice changed by the options given. Checks every value before
# anything is written or started.
resolve_network() {
  load_netconf
  local net_option=0
  [[ -n $opt_port$opt_clients$opt_cert$opt_key$opt_ca || ${#opt_names[@]} -gt 0 ]] && net_option=1
  if ((opt_local)); then
    if [[ -n $opt_listen ]] || ((net_option)); then
      die "--local não se combina com --listen, --port, --name, --clients, --cert, --key ou --ca"
    fi
    net_listen=""
    return 0
  fi
  if [[ -n $opt_listen ]]; then
    [[ -z ${CORVANEX_DB_PORT:-} ]] ||
      die "--listen não se combina com CORVANEX_DB_PORT (a porta de desenvolvimento em 127.0.0.1); retire a variável"
    [[ $opt_listen =~ ^[A-Za-z0-9.:-]{1,253}$ ]] || die "--listen não é um endereço: $opt_listen"
    check_own_address "$opt_listen"
    # A new choice: what is not given takes its default, not the kept value.
    local kept_cert=$net_cert
    net_listen=$opt_listen net_port=3306 net_clients=% net_names=()
    net_cert=${kept_cert:-gerado}
  elif ((net_option)); then
    [[ -n $net_listen ]] || die "--port, --name, --clients, --cert, --key e --ca precisam de --listen"
  fi
  [[ -n $net_listen ]] || return 0
  [[ -z ${CORVANEX_DB_PORT:-} ]] ||
    die "este servidor serve a rede ($NETCONF) e não se combina com CORVANEX_DB_PORT; retire a variável ou use start --local"
  if [[ -n $opt_port ]]; then
    is_port "$opt_port" || die "--port não é um número de porta: $opt_port"
    net_port=$((10#$opt_port))
  fi
  [[ -z $opt_clients ]] || net_clients=$opt_clients
  check_clients "$net_clients"
  ((${#opt_names[@]} == 0)) || net_names=("${opt_names[@]}")
  local n
  for n in "${net_names[@]}"; do check_name "$n"; done
  if [[ -n $opt_cert || -n $opt_key || -n $opt_ca ]]; then
    [[ -n $opt_cert && -n $opt_key ]] || die "--cert e --key vêm juntos (--ca só com eles)"
    check_own_certificate
    check_certificate_names "$opt_cert"
    net_cert=proprio
  elif [[ -n $opt_listen && $net_cert == proprio && -r $TLS_DIR/server-cert.pem ]]; then
    # A new address served with the shop's certificate kept from before.
    check_certificate_names "$TLS_DIR/server-cert.pem"
  fi
}


# The server's arguments for the network (or none), one per line: also what LAUNCHED keeps.
network_args() {
  [[ -n $net_listen ]] || return 0
  printf '%s\n' --bind-address="$net_listen" --port="$net_port" \
    --ssl-cert="$TLS_DIR/server-cert.pem" --ssl-key="$TLS_DIR/server-key.pem" --ssl-ca="$TLS_DIR/ca.pem" \
    --require-secure-transport=ON --tls-version=TLSv1.2,TLSv1.3
}
