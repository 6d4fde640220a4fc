# shellcheck shell=bash
# Part of dbserver.sh: the server's TLS certificate and its CA (DIR/tls).

# Days: the CA, the server certificate, and how near its end a server certificate is made again.
readonly CA_DAYS=7300
readonly CERT_DAYS=1825
readonly RENEW_DAYS=60

# The names a certificate holds as the stations' client checks them: its DNS and IP entries, or
# its common name when it has none; one a line.
certificate_names() {
  local cert=$1 names
  names=$(openssl x509 -in "$cert" -noout -ext subjectAltName 2>/dev/null | tail -n +2 | tr ',' '\n' |
    sed -nE 's/^[[:space:]]*(DNS|IP Address):[[:space:]]*([^[:space:]]+)[[:space:]]*$/\2/p')
  [[ -n $names ]] || names=$(openssl x509 -in "$cert" -noout -subject -nameopt multiline 2>/dev/null |
    sed -nE 's/^[[:space:]]*commonName[[:space:]]*=[[:space:]]*//p')
  echo "$names"
}

# True when the certificate holds NAME (an address or a host name), checked by the same library
# routine the stations' client uses (a wildcard entry counts as it does there).
certificate_holds() {
  local cert=$1 name=$2 out
  if is_ip "$name"; then
    out=$(openssl x509 -in "$cert" -noout -checkip "$name" 2>/dev/null) || return 1
  else
    out=$(openssl x509 -in "$cert" -noout -checkhost "$name" 2>/dev/null) || return 1
  fi
  [[ $out == *" does match certificate"* ]]
}

# The shop's certificate must hold every name the stations reach this server by: the listen
# address (unless it is a wildcard), each --name, and the host the station file gets (the machine's
# name for a wildcard address without --name). Otherwise the stations' check of the server fails
# at every connect: refused before anything starts.
check_certificate_names() {
  local cert=$1 wanted=() n
  is_wildcard "$net_listen" || wanted+=("$net_listen")
  wanted+=("${net_names[@]}")
  ((${#wanted[@]} > 0)) || wanted+=("$(hostname)")
  for n in "${wanted[@]}"; do
    certificate_holds "$cert" "$n" && continue
    local held
    held=$(certificate_names "$cert" | paste -sd, - | sed 's/,/, /g')
    die "o certificado $cert não vale para $n (nomes: ${held:-nenhum}); as estações não conseguiriam conectar."
  done
}

# The shop's certificate: readable, its key the one of the certificate, issued by --ca when given.
check_own_certificate() {
  [[ -r $opt_cert ]] || die "--cert: não foi possível ler $opt_cert"
  [[ -r $opt_key ]] || die "--key: não foi possível ler $opt_key"
  local cert_pub key_pub
  cert_pub=$(openssl x509 -in "$opt_cert" -noout -pubkey 2>/dev/null) || die "--cert: $opt_cert não é um certificado PEM"
  key_pub=$(openssl pkey -in "$opt_key" -pubout 2>/dev/null) || die "--key: $opt_key não é uma chave privada PEM sem senha"
  [[ $cert_pub == "$key_pub" ]] || die "--key: a chave $opt_key não é a do certificado $opt_cert"
  if [[ -n $opt_ca ]]; then
    [[ -r $opt_ca ]] || die "--ca: não foi possível ler $opt_ca"
    openssl verify -CAfile "$opt_ca" "$opt_cert" >/dev/null 2>&1 ||
      die "--ca: o certificado $opt_cert não foi emitido pela autoridade de $opt_ca"
  fi
}

# The certificate's names: the listen address (unless it is a wildcard), the machine's host name
# and each --name, as IP or DNS entries.
subject_alt_names() {
  local entries=() seen=" " n
  local all=()
  is_wildcard "$net_listen" || all+=("$net_listen")
  all+=("$(hostname)" "${net_names[@]}")
  for n in "${all[@]}"; do
    [[ -n $n && $seen != *" $n "* ]] || continue
    seen+="$n "
    if is_ip "$n"; then entries+=("IP:$n"); else entries+=("DNS:$n"); fi
  done
  local IFS=,
  echo "${entries[*]}"
}

# Makes the server's certificate from the CA of DIR/tls (the CA too, when there is none).
make_server_certificate() {
  local names=$1
  # The first name, without its kind: "IP:127.0.0.1,DNS:caixa1" → 127.0.0.1.
  local common_name=${names%%,*}
  common_name=${common_name#*:}
  (
    umask 077
    cd "$TLS_DIR"
    if [[ ! -e ca-key.pem || ! -e ca.pem ]]; then
      openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout ca-key.pem -out ca.pem \
        -days "$CA_DAYS" -subj "/O=Vondrel/CN=Vondrel CA $(hostname)" \
        -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign \
        >/dev/null 2>&1 || exit 1
    fi
    openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout server-key.pem.new \
      -out server.csr -subj "/O=Vondrel/CN=$common_name" >/dev/null 2>&1 || exit 1
    printf 'subjectAltName=%s\nbasicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n' \
      "$names" >server.ext
    openssl x509 -req -in server.csr -CA ca.pem -CAkey ca-key.pem -set_serial "0x$(openssl rand -hex 16)" \
      -days "$CERT_DAYS" -extfile server.ext -out server-cert.pem.new >/dev/null 2>&1 || exit 1
    mv -f server-key.pem.new server-key.pem
    mv -f server-cert.pem.new server-cert.pem
    printf '%s\n' "$names" >nomes
    rm -f server.csr server.ext
  ) || die "não foi possível fazer o certificado do servidor em $TLS_DIR"
}

# DIR/tls holds server-cert.pem, server-key.pem and ca.pem (what the stations trust). A certificate
# made here is made again, from the same CA, when its names changed or its end is near; the shop's
# own is copied in by --cert and never touched afterwards.
prepare_tls() {
  mkdir -p -- "$TLS_DIR"
  chmod 700 -- "$TLS_DIR"
  if [[ -n $opt_cert ]]; then
    (
      umask 077
      cp -- "$opt_cert" "$TLS_DIR/server-cert.pem.new" && cp -- "$opt_key" "$TLS_DIR/server-key.pem.new" &&
        cp -- "${opt_ca:-$opt_cert}" "$TLS_DIR/ca.pem.new"
    ) || die "não foi possível copiar o certificado para $TLS_DIR"
    mv -f -- "$TLS_DIR/server-cert.pem.new" "$TLS_DIR/server-cert.pem"
    mv -f -- "$TLS_DIR/server-key.pem.new" "$TLS_DIR/server-key.pem"
    mv -f -- "$TLS_DIR/ca.pem.new" "$TLS_DIR/ca.pem"
    rm -f -- "$TLS_DIR/ca-key.pem" "$TLS_DIR/nomes"
    TLS_CHANGED=1
    return 0
  fi
  if [[ $net_cert == proprio ]]; then
    [[ -r $TLS_DIR/server-cert.pem && -r $TLS_DIR/server-key.pem && -r $TLS_DIR/ca.pem ]] ||
      die "o certificado da loja não está em $TLS_DIR; dê-o de novo com --cert e --key"
    return 0
  fi
  local names kept=""
  names=$(subject_alt_names)
  [[ -r $TLS_DIR/nomes ]] && kept=$(<"$TLS_DIR/nomes")
  if [[ ! -e $TLS_DIR/server-cert.pem || ! -e $TLS_DIR/server-key.pem || $kept != "$names" ]] ||
    ! openssl x509 -in "$TLS_DIR/server-cert.pem" -noout -checkend $((RENEW_DAYS * 86400)) >/dev/null 2>&1; then
    make_server_certificate "$names"
    TLS_CHANGED=1
  fi
}
TLS_CHANGED=0
