#!/usr/bin/env bash
# The shop's standby server checked from outside, on 127.0.0.1 only, with the server script and
# the Release build's bench programs:
#
#   bench/reserva/failover.sh [--build DIR] [--sales N] [--notes N] [--no-standby] [--keep]
#
#   --build DIR    the Release build folder (default build-release beside this tree); the programs
#                  may also be named one by one: BENCH_FRONTEND, BENCH_RECORDS, FAKE_SEFAZ
#   --sales N      sales per till in each round (default 30)
#   --notes N      notes entered while the tills sell in the lag round (default 150, 10 items each)
#   --no-standby   the same rounds on one server of start --listen, the crash followed by a start
#                  of the same folder: what a shop without a standby sees (no standby checks)
#   --keep         keep the work folder (it is kept anyway when a check fails)
#
# Steps:
#   1. a primary (dbserver.sh start P --primary --listen 127.0.0.1 --port X) and its standby
#      (start S --standby-of 127.0.0.1:X --from P/reserva --listen 127.0.0.1 --port Y);
#   2. what a till needs, as the shop makes it: a level-3 cashier through vondrel_criar_usuario,
#      five products saved by the product editor (bench_records product-edit), the receipt printer
#      parametros.impressora mapped to a PDF file per till (CORVANEX_PRINTERS), the connection check
#      on a loopback page (CORVANEX_CHECK_URL), the tests' fake authority (fake_sefaz, keeping state)
#      with a test PKI made for the run; two stations, each a root folder holding only the primary's
#      estacao/conexao.cnf and ca.pem and its fiscal settings, the cashier's password in a private file;
#   3. bench_frontend pos --sales N --items 5 at both stations at once over TLS (F9's median); then
#      again beside bench_records notes, while dbserver.sh status S is sampled (the standby's lag);
#   4. the program at a third station pointed at the standby (bench_records login) must be refused
#      with the standby's text; then CHECKSUM TABLE of every table of the database on both servers,
#      the standby given the primary's last transaction first; the link's TLS in SHOW SLAVE STATUS;
#   5. both tills selling again, the primary's server killed (SIGKILL) halfway through their sales;
#      dbserver.sh promote S; the stations' step (S/estacao/conexao.cnf and ca.pem copied into each
#      root); both tills sell on (their first F9 settles a sale the crash left uncertain); a sale
#      still uncertain goes through the NFC-e list's "Transmitir para SEFAZ"; then, against the
#      authority's answers in its log, the authorised sales missing from the promoted database,
#      those not recorded 'S', the numbers used twice and the answers 539.
# Prints what it does as "# ..." lines, then one line per check, "ok: <check>: <figure>" or
# "FALHOU: <check>: <figure>", and exits 1 when a check failed (a step that fails ends the run
# there), 2 for a wrong command line or a program missing, 0 when every check passed.
set -uo pipefail

ROOT_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
readonly ROOT_DIR
readonly DBSERVER=$ROOT_DIR/scripts/dbserver.sh
readonly CONFERIR=$ROOT_DIR/bench/reserva/conferir_autoridade.py
# The speed targets: F9's median with the standby attached, and the standby's lag.
readonly ALVO_F9_MS=150
readonly ALVO_ATRASO_S=1
# Bounds of waits for what ends by itself (a run, the standby catching up): never reached when all
# goes well, whatever the machine's load.
readonly ESPERA_RODADA_S=1200
readonly ESPERA_REPLICA_S=120

uso() {
  sed -n '5,13p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

BUILD=$ROOT_DIR/build-release
VENDAS=30
NOTAS=150
COM_RESERVA=1
MANTER=0
while (($# > 0)); do
  case $1 in
    --build) (($# > 1)) || uso; BUILD=$2; shift 2 ;;
    --sales) (($# > 1)) && [[ $2 =~ ^[1-9][0-9]{0,3}$ ]] || uso; VENDAS=$2; shift 2 ;;
    --notes) (($# > 1)) && [[ $2 =~ ^[1-9][0-9]{0,3}$ ]] || uso; NOTAS=$2; shift 2 ;;
    --no-standby) COM_RESERVA=0; shift ;;
    --keep) MANTER=1; shift ;;
    *) uso ;;
  esac
done
BENCH_FRONTEND=${BENCH_FRONTEND:-$BUILD/bench/frontend/bench_frontend}
BENCH_RECORDS=${BENCH_RECORDS:-$BUILD/bench/records/bench_records}
FAKE_SEFAZ=${FAKE_SEFAZ:-$BUILD/tests/support/fake_sefaz}
for p in "$BENCH_FRONTEND" "$BENCH_RECORDS" "$FAKE_SEFAZ"; do
  [[ -x $p ]] || { echo "failover.sh: programa ausente: $p (compile o build Release ou indique-o)" >&2; exit 2; }
done
for tool in mariadb mariadbd openssl python3; do
  command -v "$tool" >/dev/null || { echo "failover.sh: falta $tool (scripts/install-deps.sh)" >&2; exit 2; }
done

# Nothing of the caller's database settings reaches the programs: each run names its own.
unset CORVANEX_DB_SOCKET CORVANEX_DB_NAME CORVANEX_DB_HOST CORVANEX_DB_PORT CORVANEX_DB_USER \
  CORVANEX_DB_PASSWORD CORVANEX_SENHA_ARQUIVO CORVANEX_ROOT CORVANEX_PRINTERS CORVANEX_DEFAULT_PRINTER
export QT_QPA_PLATFORM=offscreen
# Two servers on one shared machine: the buffer pool of the bench READMEs' figures.
export CORVANEX_DB_BUFFER_POOL=${CORVANEX_DB_BUFFER_POOL:-128M}

W=$(mktemp -d /tmp/vondrel-reserva.XXXXXX)
readonly W P=$W/primario S=$W/reserva PKI=$W/pki SENHA=$W/senha-caixa
RAIZES=("$W/caixa1" "$W/caixa2")
RESUMO=()
falhas=0
PROCESSOS=()

# shellcheck disable=SC2317  # run by the EXIT trap
limpar() {
  local pid
  for pid in "${PROCESSOS[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  [[ -n ${SEFAZ_PID:-} ]] && kill "$SEFAZ_PID" 2>/dev/null && wait "$SEFAZ_PID" 2>/dev/null
  [[ -n ${PAGINA_PID:-} ]] && kill "$PAGINA_PID" 2>/dev/null && wait "$PAGINA_PID" 2>/dev/null
  [[ -d $S ]] && "$DBSERVER" stop "$S" >/dev/null 2>&1
  [[ -d $P ]] && "$DBSERVER" stop "$P" >/dev/null 2>&1
  if ((falhas == 0 && !MANTER)); then rm -rf "$W"; else echo "# pasta de trabalho: $W"; fi
}
trap limpar EXIT
trap 'exit 1' TERM INT HUP

diz() { echo "# $*"; }
carga() { cut -d' ' -f1-3 /proc/loadavg; }

# One check: its name, whether it passed (0) and its figure.
conferir() {
  local nome=$1 passou=$2 figura=$3
  if ((passou == 0)); then
    RESUMO+=("ok: $nome: $figura")
  else
    RESUMO+=("FALHOU: $nome: $figura")
    falhas=$((falhas + 1))
  fi
}
resumo() {
  diz "carga ao fim: $(carga)"
  printf '%s\n' "${RESUMO[@]}"
}
# A step the rest depends on failed: the checks so far, the step's failure and its output.
etapa_falhou() {
  local nome=$1 arquivo=${2:-}
  conferir "$nome" 1 "${3:-falhou}"
  [[ -n $arquivo && -r $arquivo ]] && sed 's/^/#   /' "$arquivo" | tail -n 25
  resumo
  exit 1
}

# SQL as the server's administrator on its own socket.
sql_em() {
  local dir=$1
  shift
  mariadb --defaults-file="$dir/client.cnf" --database=corvanexdb -N -B "$@"
}

porta_livre() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# The median of the numbers on standard input (empty input: "-").
mediana() {
  sort -g | awk '{ a[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print a[(NR + 1) / 2];
                                      else printf "%.1f\n", (a[NR / 2] + a[NR / 2 + 1]) / 2 }'
}

# ---- the authority, its PKI and the connection check's page --------------------------------------
"$ROOT_DIR/tests/fiscal/webservices/make_test_pki.sh" "$PKI" >"$W/pki.log" 2>&1 || etapa_falhou "PKI de teste" "$W/pki.log"
echo '{"routes": {"/ws/nfce": [{"authority": true}]}}' >"$W/cenario.json"
exec 4< <(exec "$FAKE_SEFAZ" --cert "$PKI/servidor.crt" --key "$PKI/servidor.key" --client-ca "$PKI/ca-rfb.pem" \
  --schemas "$ROOT_DIR/schemas/nfe" --scenario "$W/cenario.json" --log "$W/sefaz.log" 2>"$W/sefaz.err")
SEFAZ_PID=$!
read -r linha <&4 || true
[[ ${linha:-} =~ ^port=([0-9]+)$ ]] || etapa_falhou "SEFAZ fictícia" "$W/sefaz.err"
readonly SEFAZ_URL=https://127.0.0.1:${BASH_REMATCH[1]}
exec 5< <(exec python3 -u -c '
import http.server
class Pagina(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(204)
        self.end_headers()
    def log_message(self, *a):
        pass
s = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Pagina)
print("port=%d" % s.server_address[1], flush=True)
s.serve_forever()
' 2>"$W/pagina.err")
PAGINA_PID=$!
read -r linha <&5 || true
[[ ${linha:-} =~ ^port=([0-9]+)$ ]] || etapa_falhou "página da verificação de conexão" "$W/pagina.err"
export CORVANEX_CHECK_URL=http://127.0.0.1:${BASH_REMATCH[1]}/

# ---- 1. the servers -------------------------------------------------------------------------------
PORTA_P=$(porta_livre)
PORTA_S=$(porta_livre)
while [[ $PORTA_S == "$PORTA_P" ]]; do PORTA_S=$(porta_livre); done
diz "carga no início: $(carga)"
if ((COM_RESERVA)); then
  diz "primário: dbserver.sh start $P --primary --listen 127.0.0.1 --port $PORTA_P"
  "$DBSERVER" start "$P" --primary --listen 127.0.0.1 --port "$PORTA_P" >"$W/primario-start.log" 2>&1 ||
    etapa_falhou "início do primário (start --primary)" "$W/primario-start.log"
  diz "reserva: dbserver.sh start $S --standby-of 127.0.0.1:$PORTA_P --from $P/reserva --listen 127.0.0.1 --port $PORTA_S"
  "$DBSERVER" start "$S" --standby-of "127.0.0.1:$PORTA_P" --from "$P/reserva" --listen 127.0.0.1 --port "$PORTA_S" \
    >"$W/reserva-start.log" 2>&1 || etapa_falhou "início da reserva (start --standby-of)" "$W/reserva-start.log"
else
  diz "servidor único: dbserver.sh start $P --listen 127.0.0.1 --port $PORTA_P"
  "$DBSERVER" start "$P" --listen 127.0.0.1 --port "$PORTA_P" >"$W/primario-start.log" 2>&1 ||
    etapa_falhou "início do servidor (start --listen)" "$W/primario-start.log"
fi

# ---- 2. the shop's data, through the primary ------------------------------------------------------
# The cashier: a level-3 user made by the users window's routine, with a password of this run's.
(umask 077 && openssl rand -hex 12 >"$SENHA") || etapa_falhou "senha do caixa"
sql_em "$P" -e "UPDATE parametros SET impressora = 'Caixa';
  CALL vondrel_criar_usuario('Caixa', 'caixa', PASSWORD('$(<"$SENHA")'), 3, 'S', @id);" >"$W/dados.log" 2>&1 ||
  etapa_falhou "caixa de nível 3 (vondrel_criar_usuario)" "$W/dados.log"
# Five products of the seeded Simples Nacional issuer, saved through the product editor on the
# server's own computer; pos --items 5 rings up these (the first five active ones with a price).
mkdir -p "$W/servidor"
for i in 1 2 3 4 5; do
  ean=$(python3 -c "
b = '78910000%04d' % (100 + $i)
print(b + str((10 - sum(int(c) * (3 if k % 2 else 1) for k, c in enumerate(b)) % 10) % 10))")
  CORVANEX_ROOT=$W/servidor CORVANEX_DB_SOCKET=$P/mysql.sock "$BENCH_RECORDS" product-edit \
    --set "cProd=R$i" --set "DESCRICAO=PRODUTO RESERVA $i" --set NCM=96081000 --set "cEAN=$ean" \
    --set "PRECO=$((10 + i)),50" --set PIS_pPIS=1,65 --set COFINS_pCOFINS=7,6 \
    --list ICMS_orig=Nacional --list PIS_CST=01 --list COFINSNT_CST=01 --list ICMS_CSON=102 \
    >>"$W/dados.log" 2>&1 || etapa_falhou "produto $i (bench_records product-edit)" "$W/dados.log"
done

# A station: a root folder with the server's station files, the authority's addresses and the
# fiscal settings (the company's test certificate, NFC-e in homologation in SP).
estacao() {
  local raiz=$1 origem=$2
  mkdir -p "$raiz"
  install -m 600 "$origem/conexao.cnf" "$raiz/conexao.cnf" && install -m 644 "$origem/ca.pem" "$raiz/ca.pem" || return 1
  printf '[NFCe_SP_H]\nNfeAutorizacao_4.00=%s\nNfeRetAutorizacao_4.00=%s\nNfeConsultaProtocolo_4.00=%s\n%s\n%s\n' \
    "$SEFAZ_URL/ws/nfce" "$SEFAZ_URL/ws/nfce" "$SEFAZ_URL/ws/nfce" \
    URL-QRCode=https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode \
    URL-ConsultaNFCe=https://www.homologacao.nfce.fazenda.sp.gov.br/consulta >"$raiz/FyxoNFeServicos.ini"
  printf '%s\n' '[Certificado]' SSLLib=1 CryptLib=1 HttpLib=3 XmlSignLib=4 "Caminho=$PKI/empresa.pfx" Senha=senha123 \
    '[Geral]' ModeloDF=1 VersaoDF=3 IdToken=1 Token=123456 '[WebService]' UF=SP Ambiente=1 TimeOut=120000 \
    >"$raiz/pos.ini"
}
for raiz in "${RAIZES[@]}"; do
  estacao "$raiz" "$P/estacao" || etapa_falhou "estação $raiz (cópia de $P/estacao)"
done

# ---- the tills ------------------------------------------------------------------------------------
# bench_frontend pos at a station as the cashier; output in SAIDA.out and SAIDA.err. Run in the
# background, it becomes the program's time-out itself, so its pid is the till's.
pos_em() {
  local raiz=$1 saida=$2 vendas=$3
  CORVANEX_ROOT=$raiz CORVANEX_SENHA_ARQUIVO=$SENHA CORVANEX_PRINTERS="Caixa=$raiz/caixa.pdf" \
    exec timeout -k 10 "$ESPERA_RODADA_S" "$BENCH_FRONTEND" pos --user caixa --ini "$raiz/pos.ini" --ca "$PKI/ca-rfb.pem" \
    --sales "$vendas" --items 5 >"$saida.out" 2>"$saida.err"
}
# Starts the tills of every station at once; their pids in CAIXAS.
abrir_caixas() {
  local rodada=$1 vendas=$2 i
  CAIXAS=()
  for i in "${!RAIZES[@]}"; do
    pos_em "${RAIZES[$i]}" "$W/$rodada-caixa$((i + 1))" "$vendas" &
    CAIXAS+=($!)
    PROCESSOS+=($!)
  done
}
# Waits for the tills; each one's exit status in STATUS_CAIXA.
fechar_caixas() {
  local pid
  STATUS_CAIXA=()
  for pid in "${CAIXAS[@]}"; do
    wait "$pid"
    STATUS_CAIXA+=($?)
  done
}
vendidas() { grep -c '^venda .* EMITIDA=S ' "$1.out"; }
# Every till of the round sold every sale, exit 0: 0; else 1. Figure in VENDIDAS.
conferir_vendas() {
  local rodada=$1 vendas=$2 i ok=0 n
  VENDIDAS=""
  for i in "${!RAIZES[@]}"; do
    n=$(vendidas "$W/$rodada-caixa$((i + 1))")
    VENDIDAS+="${VENDIDAS:+, }caixa$((i + 1)) $n de $vendas (saída ${STATUS_CAIXA[$i]})"
    ((STATUS_CAIXA[i] == 0 && n == vendas)) || ok=1
  done
  return $ok
}
# F9 over both tills: the median of every sale's f9, and each till's own line.
f9_da_rodada() {
  local rodada=$1 i
  MEDIANA_F9=$(cat "$W/$rodada"-caixa*.out | grep -o ' f9=[0-9.]*' | cut -d= -f2 | mediana)
  LINHAS_F9=""
  for i in "${!RAIZES[@]}"; do
    LINHAS_F9+="${LINHAS_F9:+; }caixa$((i + 1)) $(sed -n 's/^vendas: [0-9]*, F9 mediana \([0-9.]*\), p95 \([0-9.]*\).*/mediana \1 ms, p95 \2 ms/p' \
      "$W/$rodada-caixa$((i + 1)).out" | tail -n 1)"
  done
}
le_status() { "$DBSERVER" status "$1" 2>&1; }

# ---- 3. F9 with the standby attached, then the lag under notes and pos ---------------------------
diz "rodada 1: pos --sales $VENDAS --items 5 em ${#RAIZES[@]} estações ao mesmo tempo (carga $(carga))"
abrir_caixas r1 "$VENDAS"
fechar_caixas
conferir_vendas r1 "$VENDAS"
ok=$?
conferir "rodada 1: vendas das duas estações" $ok "$VENDIDAS"
f9_da_rodada r1
ok=1
[[ $MEDIANA_F9 != - ]] && awk -v m="$MEDIANA_F9" -v a="$ALVO_F9_MS" 'BEGIN { exit !(m <= a) }' && ok=0
conferir "F9 mediana, 5 itens, TLS$( ((COM_RESERVA)) && echo ', com a reserva') (alvo $ALVO_F9_MS ms)" $ok \
  "$MEDIANA_F9 ms ($LINHAS_F9; carga $(carga))"

diz "rodada 2: pos nas duas estações e bench_records notes --notes $NOTAS --items 10 ao mesmo tempo (carga $(carga))"
CORVANEX_ROOT=$W/servidor CORVANEX_DB_SOCKET=$P/mysql.sock timeout -k 10 "$ESPERA_RODADA_S" \
  "$BENCH_RECORDS" notes --notes "$NOTAS" --items 10 >"$W/r2-notes.out" 2>"$W/r2-notes.err" &
NOTES_PID=$!
PROCESSOS+=("$NOTES_PID")
abrir_caixas r2 "$VENDAS"
# The standby's and the primary's status, each read over and over by a loop of its own while the
# round runs (a status takes its time; neither waits for the other).
amostrar() {
  local dir=$1 arquivo=$2
  while [[ ! -e $W/r2-fim ]]; do
    { le_status "$dir"; echo "--"; } >>"$arquivo"
    sleep 0.2
  done
}
rodando() { local p; for p in "$NOTES_PID" "${CAIXAS[@]}"; do kill -0 "$p" 2>/dev/null && return 0; done; return 1; }
if ((COM_RESERVA)); then
  amostrar "$S" "$W/r2-status-reserva.txt" &
  AMOSTRA_S=$!
  amostrar "$P" "$W/r2-status-primario.txt" &
  AMOSTRA_P=$!
  PROCESSOS+=("$AMOSTRA_S" "$AMOSTRA_P")
fi
while rodando; do sleep 0.2; done
touch "$W/r2-fim"
if ((COM_RESERVA)); then
  wait "$AMOSTRA_S" "$AMOSTRA_P"
  mapfile -t atrasos < <(sed -n 's/^atraso: \([0-9][0-9]*\) s$/\1/p' "$W/r2-status-reserva.txt")
  amostras=$(grep -c '^--$' "$W/r2-status-reserva.txt")
  desconhecido=$((amostras - ${#atrasos[@]}))
  amostras_p=$(grep -c '^--$' "$W/r2-status-primario.txt")
  semissincrona_ligada=$(grep -c '^semissíncrona: ligada' "$W/r2-status-primario.txt")
fi
wait "$NOTES_PID"
status_notes=$?
fechar_caixas
conferir_vendas r2 "$VENDAS"
ok=$?
notas=$(grep -c '^nota ' "$W/r2-notes.out")
((status_notes == 0 && notas == NOTAS)) || ok=1
conferir "rodada 2: vendas e notas ao mesmo tempo" $ok "$VENDIDAS; notes $notas de $NOTAS (saída $status_notes)"
f9_da_rodada r2
diz "rodada 2: F9 mediana $MEDIANA_F9 ms ($LINHAS_F9)"
if ((COM_RESERVA)); then
  maior=$(printf '%s\n' "${atrasos[@]}" | sort -n | tail -n 1)
  ok=1
  ((amostras > 0 && desconhecido == 0 && ${maior:-99} <= ALVO_ATRASO_S)) && ok=0
  conferir "atraso da reserva sob notes e pos (alvo $ALVO_ATRASO_S s)" $ok \
    "máximo ${maior:--} s em $amostras leituras de dbserver.sh status, $desconhecido sem atraso (carga $(carga))"
  ok=1
  ((amostras_p > 0 && semissincrona_ligada == amostras_p)) && ok=0
  conferir "semissíncrona ligada no primário durante a rodada 2" $ok \
    "$semissincrona_ligada de $amostras_p leituras de dbserver.sh status"
  st=$(le_status "$S")
  ok=1
  grep -qx 'último erro: nenhum' <<<"$st" && ok=0
  conferir "último erro da reserva" $ok "$(grep '^último erro:' <<<"$st" || echo 'sem a linha')"

  # ---- 4. the program refused on the standby; the two servers equal; the link's TLS ---------------
  estacao "$W/na-reserva" "$S/estacao" || etapa_falhou "estação apontada para a reserva (cópia de $S/estacao)"
  CORVANEX_ROOT=$W/na-reserva timeout -k 10 300 "$BENCH_RECORDS" login --user caixa <"$SENHA" \
    >"$W/login-reserva.out" 2>&1
  status_login=$?
  texto="Este servidor é a reserva de 127.0.0.1:$PORTA_P e só aceita leitura. Use o servidor principal ou, se ele parou de vez, promova esta reserva (scripts/dbserver.sh promote)."
  ok=1
  ((status_login == 1)) && grep -qF -- "$texto" "$W/login-reserva.out" && ok=0
  conferir "programa recusado na reserva (bench_records login)" $ok \
    "saída $status_login: $(grep -m1 -E '^(message|mensagem|erro|usuario):' "$W/login-reserva.out" || head -c 300 "$W/login-reserva.out")"

  gtid=$(sql_em "$P" -e "SELECT @@gtid_binlog_pos")
  alcancou=$(sql_em "$S" -e "SELECT MASTER_GTID_WAIT('$gtid', $ESPERA_REPLICA_S)" 2>&1)
  tabelas=$(sql_em "$P" -e "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()
                             AND TABLE_TYPE IN ('BASE TABLE', 'SEQUENCE') ORDER BY TABLE_NAME")
  tabelas_s=$(sql_em "$S" -e "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()
                               AND TABLE_TYPE IN ('BASE TABLE', 'SEQUENCE') ORDER BY TABLE_NAME")
  lista=$(sed 's/.*/`&`/' <<<"$tabelas" | paste -sd,)
  sql_em "$P" -e "CHECKSUM TABLE $lista EXTENDED" >"$W/checksum-primario.txt" 2>&1
  sql_em "$S" -e "CHECKSUM TABLE $lista EXTENDED" >"$W/checksum-reserva.txt" 2>&1
  diferencas=$(diff "$W/checksum-primario.txt" "$W/checksum-reserva.txt" | grep -c '^<')
  so_no_primario=$(comm -23 <(echo "$tabelas") <(echo "$tabelas_s") | paste -sd' ')
  so_na_reserva=$(comm -13 <(echo "$tabelas") <(echo "$tabelas_s") | paste -sd' ')
  ok=1
  [[ $alcancou == 0 && -z $so_no_primario && -z $so_na_reserva && $diferencas == 0 ]] &&
    (($(wc -l <"$W/checksum-primario.txt") == $(wc -l <<<"$tabelas"))) && ok=0
  conferir "CHECKSUM TABLE de cada tabela, primário e reserva" $ok \
    "$diferencas diferenças em $(wc -l <<<"$tabelas") tabelas (espera da reserva: ${alcancou:-?}${so_no_primario:+; só no primário: $so_no_primario}${so_na_reserva:+; só na reserva: $so_na_reserva})"

  mariadb --defaults-file="$S/client.cnf" -e "SHOW SLAVE STATUS\G" >"$W/slave-status.txt" 2>&1
  ssl=$(grep -E '^ *(Master_SSL_Allowed|Master_SSL_Verify_Server_Cert):' "$W/slave-status.txt" | sed 's/^ *//' | paste -sd' ')
  ok=1
  grep -qE '^ *Master_SSL_Allowed: Yes$' "$W/slave-status.txt" &&
    grep -qE '^ *Master_SSL_Verify_Server_Cert: Yes$' "$W/slave-status.txt" && ok=0
  conferir "TLS do elo de replicação (SHOW SLAVE STATUS)" $ok "${ssl:-sem as linhas}"
fi

# ---- 5. the primary killed halfway through the sales; promote; the stations' step; sell on ---------
antes=$(sql_em "$P" -e "SELECT COUNT(*) FROM nfe_dados WHERE TIPOIMPRESSAO = 4")
agora=$antes
diz "rodada 3: pos --sales $VENDAS nas duas estações; o mariadbd do primário morto (SIGKILL) na metade (carga $(carga))"
abrir_caixas r3 "$VENDAS"
alvo=$((antes + VENDAS * ${#RAIZES[@]} / 2))
for _ in $(seq $((ESPERA_RODADA_S * 5))); do
  agora=$(sql_em "$P" -e "SELECT COUNT(*) FROM nfe_dados WHERE TIPOIMPRESSAO = 4" 2>/dev/null) || break
  ((agora >= alvo)) && break
  kill -0 "${CAIXAS[0]}" 2>/dev/null || kill -0 "${CAIXAS[1]}" 2>/dev/null || break
  sleep 0.2
done
pid=$(cat "$P/mariadb.pid" 2>/dev/null)
[[ $pid =~ ^[0-9]+$ ]] && tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | grep -qxF -- "--datadir=$P/data" ||
  etapa_falhou "mariadbd do primário encontrado para o SIGKILL" "" "pid ${pid:-?}"
kill -KILL "$pid"
diz "primário morto com $((agora - antes)) vendas da rodada gravadas (alvo $((alvo - antes)))"
fechar_caixas
for i in "${!RAIZES[@]}"; do
  diz "caixa$((i + 1)) antes da queda: $(vendidas "$W/r3-caixa$((i + 1))") vendas autorizadas, saída ${STATUS_CAIXA[$i]}: $(
    grep -E '^(mensagem|erro):' "$W/r3-caixa$((i + 1)).out" | tail -n 1 | cut -c1-200)"
done

if ((COM_RESERVA)); then
  inicio=$(date +%s.%N)
  "$DBSERVER" promote "$S" >"$W/promote.log" 2>&1 || etapa_falhou "dbserver.sh promote" "$W/promote.log" "saída $?"
  diz "promote em $(awk -v a="$inicio" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }') s: $(paste -sd' ' "$W/promote.log" | cut -c1-300)"
  NOVO=$S
  for raiz in "${RAIZES[@]}"; do
    install -m 600 "$S/estacao/conexao.cnf" "$raiz/conexao.cnf" && install -m 644 "$S/estacao/ca.pem" "$raiz/ca.pem" ||
      etapa_falhou "passo das estações (cópia de $S/estacao)"
  done
else
  "$DBSERVER" start "$P" >"$W/reinicio.log" 2>&1 || etapa_falhou "dbserver.sh start depois da queda" "$W/reinicio.log"
  NOVO=$P
fi

incertas=$(sql_em "$NOVO" -e "SELECT COUNT(*) FROM nfe_dados WHERE TIPOIMPRESSAO = 4 AND EMITIDA = 'N'
                              AND COALESCE(CHAVENFE, '') <> ''")
diz "vendas com número e chave ainda 'N' depois da queda: ${incertas:-?}; NFC-e no banco: $(
  sql_em "$NOVO" -e "SELECT COUNT(*) FROM nfe_dados WHERE TIPOIMPRESSAO = 4")"
diz "rodada 4: pos --sales $VENDAS nas duas estações no servidor $( ((COM_RESERVA)) && echo promovido || echo reiniciado) (carga $(carga))"
abrir_caixas r4 "$VENDAS"
fechar_caixas
conferir_vendas r4 "$VENDAS"
ok=$?
depois=$( ((COM_RESERVA)) && echo "da promoção" || echo "da volta do servidor")
conferir "vendas depois $depois" $ok "$VENDIDAS"
perguntas=$(cat "$W"/r4-caixa*.out | grep -c '^pergunta:')
diz "rodada 4: perguntas $perguntas; F9 $(f9_da_rodada r4 && echo "mediana $MEDIANA_F9 ms ($LINHAS_F9)")"

# A sale still uncertain: the NFC-e list's "Transmitir para SEFAZ" at the first station.
pendentes=$(sql_em "$NOVO" -e "SELECT NFE_DADOS_ID FROM nfe_dados WHERE TIPOIMPRESSAO = 4 AND EMITIDA = 'N'
                                AND COALESCE(CHAVENFE, '') <> '' ORDER BY NFE_DADOS_ID")
reenviadas=0
for id in $pendentes; do
  CORVANEX_ROOT=${RAIZES[0]} CORVANEX_SENHA_ARQUIVO=$SENHA CORVANEX_PRINTERS="Caixa=${RAIZES[0]}/caixa.pdf" \
    timeout -k 10 600 "$BENCH_FRONTEND" vis-nfce --user caixa --ini "${RAIZES[0]}/pos.ini" --ca "$PKI/ca-rfb.pem" \
    --id "$id" resend >>"$W/reenvio.out" 2>>"$W/reenvio.err" && reenviadas=$((reenviadas + 1))
done
diz "vendas ainda pendentes depois da rodada 4: $(wc -w <<<"$pendentes"), resolvidas por \"Transmitir para SEFAZ\": $reenviadas"

# ---- the counts, against the authority's answers --------------------------------------------------
sql_em "$NOVO" -e "SELECT NFE_DADOS_ID, COALESCE(NFE_EMITENTE_ID, 0), COALESCE(MODELO, 0), COALESCE(SERIE, 0),
                          NUMERO, COALESCE(EMITIDA, ''), COALESCE(CHAVENFE, '')
                     FROM nfe_dados WHERE TIPOIMPRESSAO = 4" >"$W/nfce.tsv" 2>"$W/nfce.err" ||
  etapa_falhou "leitura das NFC-e do servidor $( ((COM_RESERVA)) && echo promovido || echo reiniciado)" "$W/nfce.err"
python3 "$CONFERIR" "$W/sefaz.log" "$W/nfce.tsv" >"$W/contagem.txt" 2>"$W/contagem.err" ||
  etapa_falhou "leitura do registro da SEFAZ" "$W/contagem.err"
figura() { awk -v n="$1" '$1 == n { print $2 }' "$W/contagem.txt"; }
autorizadas=$(figura autorizadas)
sed 's/^/#   /' "$W/contagem.err" | head -n 20
banco=$( ((COM_RESERVA)) && echo "no banco promovido" || echo "no banco depois da queda")
[[ $(figura ausentes) == 0 ]]
ok=$?
conferir "autorizadas pela SEFAZ ausentes $banco" $ok "$(figura ausentes) de $autorizadas"
[[ $(figura sem_s) == 0 ]]
ok=$?
conferir "autorizadas pela SEFAZ sem 'S' $banco" $ok "$(figura sem_s) de $autorizadas"
[[ $(figura numeros_duas_vezes) == 0 ]]
ok=$?
conferir "números usados duas vezes" $ok "$(figura numeros_duas_vezes) em $(wc -l <"$W/nfce.tsv") NFC-e"
[[ $(figura respostas_539) == 0 ]]
ok=$?
conferir "respostas 539 da SEFAZ" $ok "$(figura respostas_539) em $(grep -c '"path":"/ws/nfce"' "$W/sefaz.log") pedidos"

resumo
((falhas == 0))
