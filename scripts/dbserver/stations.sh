# shellcheck shell=bash
# Part of dbserver.sh: the station folders: what each station copies, and this computer's own file.

# This computer's own station file while the network is served, in the root folder whose private
# server DIR is (<root>/mysql); none for a DIR of another name. Its first line marks it as this
# script's, so a file the shop put there is never touched.
OWN_STATION_FILE=""
[[ $(basename -- "$dir") != mysql ]] || OWN_STATION_FILE=$(dirname -- "$dir")/conexao.cnf
readonly OWN_STATION_FILE
readonly OWN_STATION_MARK="# Vondrel: the connection of the program on the database server's own computer."

# Writes FOLDER/conexao.cnf (mode 600) and, with a CA, FOLDER/ca.pem for the stations: the server,
# its port, how to check it and the database; no account and no password, each person logs in
# with their own. The file is kept private all the same: whoever may change it may point the till
# at a server of their own. CA_LINE is the ssl-ca value written (default ca.pem, beside the file).
# Prints "changed" when the folder's files changed (so the stations' copies must be replaced).
write_station_folder() {
  local folder=$1 host=$2 port=$3 db=$4 ca=$5 ca_line=${6:-ca.pem} head=${7:-}
  mkdir -p -- "$folder"
  # Without a CA (an install on this machine's own server): TLS all the same, the certificate unchecked.
  local tls_lines="ssl-ca=$ca_line"$'\nssl-verify-server-cert'
  [[ -n $ca ]] || tls_lines=ssl
  [[ -n $head ]] || head="# Connection of a Vondrel station to the shop's database server. Copy this file and ca.pem into
# the station's root folder."
  local new
  new=$(
    cat <<CNF
$head
# It holds no password: each person logs in with their own login and password. Keep it mode 600
# all the same: whoever may change it may point the station at another server. To test it by
# hand, in this folder: mariadb --defaults-file=conexao.cnf -u <database>.<login> -p
[client]
host=$host
port=$port
$tls_lines
default-character-set=utf8mb4

[vondrel]
database=$db
CNF
  )
  local file=$folder/conexao.cnf changed=0
  if [[ ! -e $file ]] || [[ $(<"$file") != "$new" ]]; then
    (
      umask 077
      printf '%s\n' "$new" >"$file.new"
      mv -f -- "$file.new" "$file"
    )
    changed=1
  fi
  chmod 600 -- "$file"
  if [[ $ca_line == ca.pem ]]; then
    if [[ -z $ca ]]; then
      rm -f -- "$folder/ca.pem"
    elif [[ ! -e $folder/ca.pem ]] || ! cmp -s -- "$ca" "$folder/ca.pem"; then
      cp -- "$ca" "$folder/ca.pem.new" && mv -f -- "$folder/ca.pem.new" "$folder/ca.pem"
      changed=1
    fi
    [[ -z $ca ]] || chmod 644 -- "$folder/ca.pem"
  fi
  ((changed)) && echo changed
  return 0
}

# The host the stations reach this server by: the first --name, the machine's name for a wildcard
# address, else the address served.
station_host() {
  if ((${#net_names[@]} > 0)); then
    echo "${net_names[0]}"
  elif is_wildcard "$net_listen"; then
    hostname
  else
    echo "$net_listen"
  fi
}

station_folder() {
  local host
  host=$(station_host)
  local had=0
  [[ -e $STATION_DIR/conexao.cnf ]] && had=1
  local old_password=0
  ((had)) && grep -q '^password=' -- "$STATION_DIR/conexao.cnf" && old_password=1
  local changed
  changed=$(write_station_folder "$STATION_DIR" "$host" "$net_port" "$DBNAME" "$TLS_DIR/ca.pem")
  if ((old_password)); then
    echo "dbserver.sh: $STATION_DIR/conexao.cnf não guarda mais senha: cada pessoa entra com o seu login e a sua senha; copie-o (e ca.pem) de novo para cada estação (o arquivo antigo só indica o servidor; a senha que ele tem não abre mais nada)."
  elif [[ -n $changed ]] && ((had)); then
    echo "dbserver.sh: $STATION_DIR mudou: copie conexao.cnf e ca.pem de novo para cada estação."
  elif ((!had)); then
    echo "dbserver.sh: copie $STATION_DIR/conexao.cnf e $STATION_DIR/ca.pem para a pasta raiz de cada estação."
  fi
}

# True when FILE is this computer's own station file written here (its first line is the mark).
own_station_file_is_ours() {
  local first=""
  [[ -f $1 && ! -L $1 ]] || return 1
  IFS= read -r first <"$1" || true
  [[ $first == "$OWN_STATION_MARK" ]]
}

# While the network is served the program on this computer logs in as each person, as the stations
# do, but over the server's socket: the root folder gets a station file of its own naming the
# socket, made again at each start; a root folder holding a station file of the shop's own is left
# as it is. On the socket the person's account is its entry at localhost, apart from the stations'
# entry (the --clients pattern): the server counts wrong passwords per entry (max_password_errors),
# so five of them at a station block that login at the stations alone, and a level-1 person blocked
# there still logs in here and unlocks it in "Usuários".
own_station_file() {
  [[ -n $OWN_STATION_FILE ]] || return 0
  if [[ -e $OWN_STATION_FILE || -L $OWN_STATION_FILE ]] && ! own_station_file_is_ours "$OWN_STATION_FILE"; then
    echo "dbserver.sh: $OWN_STATION_FILE já existe e não foi feito por este script: o programa deste computador usa o servidor que ele indica (nada foi mudado nele)."
    return 0
  fi
  local new
  new=$(
    cat <<CNF
$OWN_STATION_MARK
# dbserver.sh start --listen keeps it while $dir serves the network; a start without --listen
# removes it, and the program here goes back to the server's socket as its administrator.
# It holds no password: each person logs in with their own login and password, over the socket
# (the account's entry at localhost, whose wrong passwords the server counts apart from the
# stations'). To test it by hand: mariadb --defaults-file=conexao.cnf -u <database>.<login> -p
[client]
socket=$(option_value "$SOCKET")
default-character-set=utf8mb4

[vondrel]
database=$DBNAME
CNF
  )
  [[ -e $OWN_STATION_FILE && $(<"$OWN_STATION_FILE") == "$new" ]] && return 0
  (
    umask 077
    printf '%s\n' "$new" >"$OWN_STATION_FILE.new"
    chmod 600 -- "$OWN_STATION_FILE.new"
    mv -f -- "$OWN_STATION_FILE.new" "$OWN_STATION_FILE"
  ) || die "não foi possível escrever $OWN_STATION_FILE"
}

# Served no longer: the program on this computer goes back to the socket.
own_station_file_gone() {
  [[ -n $OWN_STATION_FILE ]] || return 0
  own_station_file_is_ours "$OWN_STATION_FILE" || return 0
  rm -f -- "$OWN_STATION_FILE"
  echo "dbserver.sh: $OWN_STATION_FILE removido: o programa deste computador volta ao soquete do servidor."
}
