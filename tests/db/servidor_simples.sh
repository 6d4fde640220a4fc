#!/usr/bin/env bash
# A plain MariaDB server on the loopback, as a shop's own server would stand, for the tests of
# dbserver.sh install:
#   servidor_simples.sh start DIR PORT LCTN [tls|sem-tls] [SERVER OPTIONS]
#                                                           DIR/ca.pem (the CA of its certificate),
#                                                           administrator admin / DIR/admin.senha (600);
#                                                           SERVER OPTIONS (one word each, blank-separated)
#                                                           added to the server's command line
#   servidor_simples.sh stop DIR
set -euo pipefail
cmd=$1 dir=$2
case $cmd in
  start)
    port=$3 lctn=$4 tls=${5:-tls}
    read -r -a extra <<<"${6:-}"
    mkdir -p "$dir/data" "$dir/tmp"
    chmod 700 "$dir"
    user_opt=()
    [[ $(id -u) -ne 0 ]] || user_opt=(--user=root)
    mariadb-install-db --no-defaults --datadir="$dir/data" --tmpdir="$dir/tmp" "${user_opt[@]}" --auth-root-authentication-method=normal \
      --skip-test-db --skip-name-resolve --lower-case-table-names="$lctn" >"$dir/install.log" 2>&1
    args=(--no-defaults --datadir="$dir/data" --socket="$dir/s.sock" --pid-file="$dir/s.pid" --log-error="$dir/s.err"
      --port="$port" --bind-address=127.0.0.1 --skip-name-resolve --lower-case-table-names="$lctn"
      --innodb-buffer-pool-size=32M "${user_opt[@]}" "${extra[@]}")
    if [[ $tls == tls ]]; then
      (
        cd "$dir"
        umask 077
        openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout ca.key -out ca.pem -days 30 \
          -subj /CN=Servidor-da-loja-CA -addext basicConstraints=critical,CA:TRUE >/dev/null 2>&1
        printf 'subjectAltName=IP:127.0.0.1\n' >ext
        openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout server.key -out server.csr \
          -subj /CN=127.0.0.1 >/dev/null 2>&1
        openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -set_serial 3 -days 30 -extfile ext \
          -out server.pem >/dev/null 2>&1
      )
      args+=(--ssl-cert="$dir/server.pem" --ssl-key="$dir/server.key" --ssl-ca="$dir/ca.pem")
    else
      args+=(--skip-ssl)
    fi
    setsid mariadbd "${args[@]}" </dev/null >>"$dir/s.err" 2>&1 &
    pid=$!
    for ((i = 0; i < 600; i++)); do
      mariadb-admin --no-defaults --socket="$dir/s.sock" --connect-timeout=1 ping >/dev/null 2>&1 && break
      kill -0 "$pid" 2>/dev/null || { tail "$dir/s.err" >&2; exit 1; }
      sleep 0.1
    done
    (umask 077 && echo 'Adm-Senha.1' >"$dir/admin.senha")
    mariadb --no-defaults --socket="$dir/s.sock" -uroot -e "
      CREATE USER admin@'%' IDENTIFIED BY 'Adm-Senha.1';
      GRANT ALL PRIVILEGES ON *.* TO admin@'%' WITH GRANT OPTION;
      CREATE USER semgrant@'%' IDENTIFIED BY 'Adm-Senha.1';
      GRANT ALL PRIVILEGES ON *.* TO semgrant@'%';"
    ;;
  stop)
    [[ -r $dir/s.pid ]] || exit 0
    pid=$(<"$dir/s.pid")
    kill -TERM "$pid" 2>/dev/null || true
    for ((i = 0; i < 600; i++)); do
      kill -0 "$pid" 2>/dev/null || exit 0
      sleep 0.1
    done
    exit 1
    ;;
esac
