#!/usr/bin/env bash
# A selling shop's server, its standby and its tills checked from outside, on 127.0.0.1 only, with
# the server script and the Release build's bench programs: starts of the running primary under the
# tills, a frozen standby, a table held by another session, the cashier's statement bound, the CA's
# key, F9 through a relay that waits, a restore behind the authority and the old primary after a
# promotion.
#
#   bench/reserva/fora.sh [--build DIR] [--work DIR] [--ports P,S] [--sales N] [--atraso MS] [--keep] [STEP]...
#
#   --build DIR    the Release build folder (default build-release beside this tree); the programs
#                  may also be named one by one: BENCH_FRONTEND, BENCH_RECORDS, FAKE_SEFAZ
#   --work DIR     the work folder (default a new /tmp/vondrel-fora.XXXXXX); it must not exist
#   --ports P,S    the primary's and the standby's ports (default two free ones)
#   --sales N      sales per till in the starts' step (default 100)
#   --atraso MS    the starts' step's tills reach the server through the bench's relay waiting MS
#                  milliseconds a round trip (default 10), so that their sales outlast the starts
#   --keep         keep the work folder (it is kept anyway when a check fails)
#   STEP           any of inicios tempo chave congelada trava rede diario restauracao promocao,
#                  run in that order (default all of them)
set -uo pipefail

ROOT_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
readonly ROOT_DIR
readonly DBSERVER=$ROOT_DIR/scripts/dbserver.sh
readonly CONFERIR=$ROOT_DIR/bench/reserva/conferir_autoridade.py
readonly ESPERA_RODADA_S=1200
readonly TODAS=(inicios tempo chave congelada trava rede diario restauracao promocao)

uso() {
  sed -n '8,19p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

BUILD=$ROOT_DIR/build-release
W=""
PORTAS=""
VENDAS=100
ATRASO_A=10
MANTER=0
ETAPAS=()
while (($# > 0)); do
  case $1 in
    --build) (($# > 1)) || uso; BUILD=$2; shift 2 ;;
    --work) (($# > 1)) || uso; W=$2; shift 2 ;;
    --ports) (($# > 1)) && [[ $2 =~ ^[0-9]{2,5},[0-9]{2,5}$ ]] || uso; PORTAS=$2; shift 2 ;;
    --sales) (($# > 1)) && [[ $2 =~ ^[1-9][0-9]{0,3}$ ]] || uso; VENDAS=$2; shift 2 ;;
    --atraso) (($# > 1)) && [[ $2 =~ ^[0-9]+(\.[0-9]+)?$ ]] || uso; ATRASO_A=$2; shift 2 ;;
    --keep) MANTER=1; shift ;;
    inicios | tempo | chave | congelada | trava | rede | diario | restauracao | promocao) ETAPAS+=("$1"); shift ;;
    *) uso ;;
  esac
done
((${#ETAPAS[@]})) || ETAPAS=("${TODAS[@]}")
quer() { local e; for e in "${ETAPAS[@]}"; do [[ $e == "$1" ]] && return 0; done; return 1; }

BENCH_FRONTEND=${BENCH_FRONTEND:-$BUILD/bench/frontend/bench_frontend}
BENCH_RECORDS=${BENCH_RECORDS:-$BUILD/bench/records/bench_records}
FAKE_SEFAZ=${FAKE_SEFAZ:-$BUILD/tests/support/fake_sefaz}
for p in "$BENCH_FRONTEND" "$BENCH_RECORDS" "$FAKE_SEFAZ"; do
  [[ -x $p ]] || { echo "fora.sh: programa ausente: $p (compile o build Release ou indique-o)" >&2; exit 2; }
done
for tool in mariadb mariadbd openssl python3; do
  command -v "$tool" >/dev/null || { echo "fora.sh: falta $tool (scripts/install-deps.sh)" >&2; exit 2; }
done

unset CORVANEX_DB_SOCKET CORVANEX_DB_NAME CORVANEX_DB_HOST CORVANEX_DB_PORT CORVANEX_DB_USER \
  CORVANEX_DB_PASSWORD CORVANEX_SENHA_ARQUIVO CORVANEX_ROOT CORVANEX_PRINTERS CORVANEX_DEFAULT_PRINTER
export QT_QPA_PLATFORM=offscreen
export CORVANEX_DB_BUFFER_POOL=${CORVANEX_DB_BUFFER_POOL:-128M}

if [[ -n $W ]]; then
  [[ -e $W ]] && { echo "fora.sh: $W já existe" >&2; exit 2; }
  mkdir -p "$W" || exit 2
else
  W=$(mktemp -d /tmp/vondrel-fora.XXXXXX)
fi
readonly W P=$W/primario S=$W/reserva PKI=$W/pki SENHA=$W/senha-caixa SENHA_DONO=$W/senha-dono
RAIZES=("$W/caixa1" "$W/caixa2")
RESUMO=()
falhas=0
PROCESSOS=()

# shellcheck disable=SC2317  # run by the EXIT trap
limpar() {
  local pid
  for pid in "${PROCESSOS[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  [[ -n ${CONGELADO:-} ]] && kill -CONT "$CONGELADO" 2>/dev/null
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
agora_s() { date +%s.%N; }
desde() { awk -v a="$1" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }'; }
conferir() {
  local nome=$1 passou=$2 figura=$3
  if ((passou == 0)); then
    RESUMO+=("ok: $nome: $figura")
    echo "ok: $nome: $figura"
  else
    RESUMO+=("FALHOU: $nome: $figura")
    echo "FALHOU: $nome: $figura"
    falhas=$((falhas + 1))
  fi
}
resumo() {
  diz "carga ao fim: $(carga)"
  echo "---- resumo"
  printf '%s\n' "${RESUMO[@]}"
}
etapa_falhou() {
  local nome=$1 arquivo=${2:-}
  conferir "$nome" 1 "${3:-falhou}"
  [[ -n $arquivo && -r $arquivo ]] && sed 's/^/#   /' "$arquivo" | tail -n 25
  resumo
  exit 1
}
sql_em() {
  local dir=$1
  shift
  mariadb --defaults-file="$dir/client.cnf" --database=corvanexdb -N -B "$@"
}
porta_livre() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
mediana() {
  sort -g | awk '{ a[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print a[(NR + 1) / 2];
                                      else printf "%.1f\n", (a[NR / 2] + a[NR / 2 + 1]) / 2 }'
}
nfce_no() { sql_em "$1" -e "SELECT COUNT(*) FROM nfe_dados WHERE TIPOIMPRESSAO = 4 AND EMITIDA = 'S'" 2>/dev/null; }

# A line a clerk reads (erro:/mensagem:) whose text before "Detalhes:" holds the server's English or
# blames the user's level: printed, one a line.
linhas_ruins() {
  local arquivo
  for arquivo in "$@"; do
    grep -hE '^(erro|mensagem): ' "$arquivo" | while IFS= read -r l; do
      antes=${l%%\\nDetalhes:*}
      if grep -qiE "denied|command|Lock wait|try restarting|Deadlock|gone away|Lost connection|Can't|server has|for table|routine|read-only|running with|timeout exceeded|Access|error [0-9]" <<<"$antes" ||
        grep -qi 'nível de acesso' <<<"$l"; then
        echo "$l"
      fi
    done
  done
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

# ---- the servers ----------------------------------------------------------------------------------
if [[ -n $PORTAS ]]; then
  PORTA_P=${PORTAS%,*}
  PORTA_S=${PORTAS#*,}
else
  PORTA_P=$(porta_livre)
  PORTA_S=$(porta_livre)
  while [[ $PORTA_S == "$PORTA_P" ]]; do PORTA_S=$(porta_livre); done
fi
diz "carga no início: $(carga); uptime: $(uptime)"
diz "primário: dbserver.sh start $P --primary --listen 127.0.0.1 --port $PORTA_P --standby-address 127.0.0.1:$PORTA_S"
"$DBSERVER" start "$P" --primary --listen 127.0.0.1 --port "$PORTA_P" --standby-address "127.0.0.1:$PORTA_S" >"$W/primario-start.log" 2>&1 ||
  etapa_falhou "início do primário (start --primary)" "$W/primario-start.log"
diz "reserva: dbserver.sh start $S --standby-of 127.0.0.1:$PORTA_P --from $P/reserva --listen 127.0.0.1 --port $PORTA_S"
"$DBSERVER" start "$S" --standby-of "127.0.0.1:$PORTA_P" --from "$P/reserva" --listen 127.0.0.1 --port "$PORTA_S" \
  >"$W/reserva-start.log" 2>&1 || etapa_falhou "início da reserva (start --standby-of)" "$W/reserva-start.log"

# ---- the shop's data, through the primary ------------------------------------------------------
(umask 077 && openssl rand -hex 12 >"$SENHA" && openssl rand -hex 12 >"$SENHA_DONO") || etapa_falhou "senhas"
sql_em "$P" -e "UPDATE parametros SET impressora = 'Caixa';
  CALL vondrel_criar_usuario('Caixa', 'caixa', PASSWORD('$(<"$SENHA")'), 3, 'S', @id);
  CALL vondrel_criar_usuario('Dono', 'dono', PASSWORD('$(<"$SENHA_DONO")'), 1, 'S', @id);" >"$W/dados.log" 2>&1 ||
  etapa_falhou "caixa de nível 3 e dono de nível 1 (vondrel_criar_usuario)" "$W/dados.log"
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
readonly ESCRITORIO=$W/escritorio
estacao "$ESCRITORIO" "$P/estacao" || etapa_falhou "estação do escritório"

# ---- the tills ------------------------------------------------------------------------------------
# bench_frontend pos at a station as the cashier (extra options after the count).
pos_em() {
  local raiz=$1 saida=$2 vendas=$3
  shift 3
  CORVANEX_ROOT=$raiz CORVANEX_SENHA_ARQUIVO=$SENHA CORVANEX_PRINTERS="Caixa=$raiz/caixa.pdf" \
    exec timeout -k 10 "$ESPERA_RODADA_S" "$BENCH_FRONTEND" pos --user caixa --ini "$raiz/pos.ini" --ca "$PKI/ca-rfb.pem" \
    --sales "$vendas" --items 5 "$@" >"$saida.out" 2>"$saida.err"
}
abrir_caixas() {
  local rodada=$1 vendas=$2 i
  shift 2
  CAIXAS=()
  for i in "${!RAIZES[@]}"; do
    pos_em "${RAIZES[$i]}" "$W/$rodada-caixa$((i + 1))" "$vendas" "$@" &
    CAIXAS+=($!)
    PROCESSOS+=($!)
  done
}
fechar_caixas() {
  local pid
  STATUS_CAIXA=()
  for pid in "${CAIXAS[@]}"; do
    wait "$pid"
    STATUS_CAIXA+=($?)
  done
}
vendidas() { grep -c '^venda .* EMITIDA=S ' "$1.out"; }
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
le_status() { "$DBSERVER" status "$1" 2>&1; }
pid_do_servidor() {
  local dir=$1 pid
  pid=$(cat "$dir/mariadb.pid" 2>/dev/null)
  [[ $pid =~ ^[0-9]+$ ]] && tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | grep -qxF -- "--datadir=$dir/data" && echo "$pid"
}
# As a level-1 person at the office's station: bench_records login and vis-nfce list.
como_dono() {
  local saida=$1
  shift
  CORVANEX_ROOT=$ESCRITORIO CORVANEX_SENHA_ARQUIVO=$SENHA_DONO CORVANEX_PRINTERS="Caixa=$ESCRITORIO/caixa.pdf" \
    timeout -k 10 600 "$@" >"$saida.out" 2>"$saida.err"
}
# The authority's answers against the primary's rows (conferir_autoridade.py's figures).
contagem_autoridade() {
  local dir=$1 nome=$2
  sql_em "$dir" -e "SELECT NFE_DADOS_ID, COALESCE(NFE_EMITENTE_ID, 0), COALESCE(MODELO, 0), COALESCE(SERIE, 0),
                          NUMERO, COALESCE(EMITIDA, ''), COALESCE(CHAVENFE, '')
                     FROM nfe_dados WHERE TIPOIMPRESSAO = 4" >"$W/$nome-nfce.tsv" 2>"$W/$nome-nfce.err"
  python3 "$CONFERIR" "$W/sefaz.log" "$W/$nome-nfce.tsv" >"$W/$nome-contagem.txt" 2>"$W/$nome-contagem.err"
}
# The primary's binary log, in bytes (every file SHOW BINARY LOGS lists).
log_binario() { mariadb --defaults-file="$P/client.cnf" -N -B -e "SHOW BINARY LOGS" | awk '{ s += $2 } END { print s + 0 }'; }
figura() { awk -v n="$1" '$1 == n { print $2 }' "$W/$2-contagem.txt"; }

# ---- (a) starts of the running primary while two tills sell --------------------------------------
if quer inicios; then
  antes=$(nfce_no "$P")
  LOG_ANTES_A=$(log_binario)
  diz "inícios: pos --sales $VENDAS --atraso-rede $ATRASO_A nas duas estações; start ×3 no primário em execução, depois stop e start (carga $(carga))"
  abrir_caixas a "$VENDAS" --atraso-rede "$ATRASO_A"
  esperar_vendas() {
    local alvo=$1 n
    for _ in $(seq 3000); do
      n=$(nfce_no "$P") && ((n >= alvo)) && return 0
      kill -0 "${CAIXAS[0]}" 2>/dev/null || kill -0 "${CAIXAS[1]}" 2>/dev/null || return 1
      sleep 0.2
    done
  }
  CODIGOS=""
  for k in 1 2 3; do
    esperar_vendas $((antes + k * VENDAS * 2 / 8))
    t0=$(agora_s)
    "$DBSERVER" start "$P" >"$W/a-start$k.log" 2>&1
    c=$?
    CODIGOS+="start $k: saída $c em $(desde "$t0") s; "
    diz "start $k no primário em execução: saída $c, $(desde "$t0") s, $(($(nfce_no "$P") - antes)) vendas gravadas até aqui"
  done
  esperar_vendas $((antes + 4 * VENDAS * 2 / 8))
  t0=$(agora_s)
  "$DBSERVER" stop "$P" >"$W/a-stop.log" 2>&1
  cs=$?
  "$DBSERVER" start "$P" >"$W/a-start4.log" 2>&1
  c=$?
  CODIGOS+="stop: saída $cs, start depois do stop: saída $c, os dois em $(desde "$t0") s"
  diz "stop e start: saídas $cs e $c em $(desde "$t0") s"
  fechar_caixas
  conferir_vendas a "$VENDAS"
  ok=$?
  LOG_POR_VENDA=$((($(log_binario) - LOG_ANTES_A) / (2 * VENDAS)))
  diz "log binário do primário: $LOG_POR_VENDA bytes por venda de 5 itens (as ${VENDAS}×2 vendas e os inícios)"
  depois=$(nfce_no "$P")
  gravadas=$((depois - antes))
  ((gravadas == 2 * VENDAS)) || ok=1
  conferir "inícios: autorizadas e gravadas" $ok "$VENDIDAS; gravadas 'S' no primário: $gravadas de $((2 * VENDAS)); $CODIGOS"
  ok=0
  [[ $CODIGOS == *"saída 0 em"*"saída 0 em"*"saída 0 em"*"stop: saída 0, start depois do stop: saída 0"* ]] || ok=1
  conferir "inícios: saídas do script" $ok "$CODIGOS"
  contagem_autoridade "$P" a
  conferir "inícios: autorizadas pela SEFAZ ausentes ou sem 'S'" \
    $([[ $(figura ausentes a) == 0 && $(figura sem_s a) == 0 ]] && echo 0 || echo 1) \
    "ausentes $(figura ausentes a), sem 'S' $(figura sem_s a) de $(figura autorizadas a)"
  ruins=$(linhas_ruins "$W"/a-caixa*.out)
  conferir "inícios: linhas erro:/mensagem: com inglês antes de Detalhes ou culpando o nível" \
    $([[ -z $ruins ]] && echo 0 || echo 1) "${ruins:-nenhuma}; linhas erro:/mensagem: $(cat "$W"/a-caixa*.out | grep -cE '^(erro|mensagem):'), progresso de reconexão $(cat "$W"/a-caixa*.out | grep -c 'Reconectando')"
  diz "F9 dos caixas: $(grep -h '^vendas:' "$W"/a-caixa*.out | paste -sd';')"
  grep -hE '^(erro|mensagem):' "$W"/a-caixa*.out | sort | uniq -c | head -n 10 | sed 's/^/#   /'
  grep -h 'GRANT\|REVOKE\|papéis\|roles' "$W"/a-start*.log | head -n 5 | sed 's/^/#   start: /'
fi

# ---- (f) the cashier's statement bound at a station ---------------------------------------------
if quer tempo; then
  # Read through the client, as the station file's own comment says (its folder, its TLS): the
  # program's query window is for level 1 only.
  cli=$(cd "${RAIZES[0]}" && mariadb --defaults-file=conexao.cnf -u corvanexdb.caixa -p"$(<"$SENHA")" -N -B \
    -e "SELECT @@max_statement_time, CURRENT_ROLE()" 2>&1 | tr '\t' ' ')
  ok=1
  awk -v v="${cli%% *}" 'BEGIN { exit !(v + 0 > 0) }' && ok=0
  conferir "@@max_statement_time do caixa numa estação" $ok \
    "cliente mariadb na estação: $cli"
fi

# ---- (e) the CA's private key, nowhere in the standby's folder nor in reserva/ --------------------
if quer chave; then
  ca_pub=$(openssl pkey -in "$P/tls/ca-key.pem" -pubout 2>/dev/null | sha256sum | cut -d' ' -f1)
  achados=""
  chaves=""
  while IFS= read -r -d '' f; do
    grep -q 'PRIVATE KEY' "$f" 2>/dev/null || continue
    chaves+="${chaves:+ }${f#"$W"/}"
    pub=$(openssl pkey -in "$f" -pubout 2>/dev/null | sha256sum | cut -d' ' -f1)
    [[ -n $ca_pub && $pub == "$ca_pub" ]] && achados+="${achados:+ }${f#"$W"/}"
  done < <(find "$S" "$P/reserva" -type f -size -1000k -print0)
  nomes=$(find "$S" "$P/reserva" -name 'ca-key*' | sed "s|^$W/||" | paste -sd' ')
  ok=1
  [[ -n $ca_pub && -z $achados && -z $nomes ]] && ok=0
  conferir "chave privada da CA fora da reserva e de reserva/" $ok \
    "arquivos com a chave da CA: ${achados:-nenhum}; ca-key*: ${nomes:-nenhum}; chaves privadas que há: ${chaves:-nenhuma}"
fi

# ---- (b) the standby frozen before two tills start ------------------------------------------------
semissincrona_ligada() {
  local _
  for _ in $(seq 120); do
    [[ $(le_status "$P") == *$'\nsemissíncrona: ligada'* ]] && return 0
    sleep 0.5
  done
  return 1
}
if quer congelada; then
  VB=${VENDAS_CONGELADA:-20}
  TEMPOS_R=()
  TEMPOS_C=()
  falhas_c=0
  for k in 1 2 3; do
    semissincrona_ligada || diz "semissíncrona não voltou a 'ligada' antes da rodada $k: $(le_status "$P" | grep '^semissíncrona' )"
    t0=$(agora_s)
    abrir_caixas "b$k-respondendo" "$VB"
    fechar_caixas
    TEMPOS_R+=("$(desde "$t0")")
    conferir_vendas "b$k-respondendo" "$VB" || falhas_c=$((falhas_c + 1))
    diz "rodada $k, reserva respondendo: ${TEMPOS_R[-1]} s; $VENDIDAS"
    CONGELADO=$(pid_do_servidor "$S") || etapa_falhou "mariadbd da reserva encontrado"
    kill -STOP "$CONGELADO"
    t0=$(agora_s)
    abrir_caixas "b$k-congelada" "$VB"
    fechar_caixas
    TEMPOS_C+=("$(desde "$t0")")
    conferir_vendas "b$k-congelada" "$VB"
    okv=$?
    diz "rodada $k, reserva congelada: ${TEMPOS_C[-1]} s; $VENDIDAS; F9 $(grep -h '^vendas:' "$W/b$k-congelada"-caixa*.out | paste -sd';')"
    if ((okv)); then
      falhas_c=$((falhas_c + 1))
      grep -hE '^(erro|mensagem):' "$W/b$k-congelada"-caixa*.out | head -n 3 | sed 's/^/#   /'
    fi
    if ((k == 3)); then
      como_dono "$W/b-login" "$BENCH_RECORDS" login --user dono <"$SENHA_DONO"
      st_login=$?
      como_dono "$W/b-lista" "$BENCH_FRONTEND" vis-nfce --user dono --ini "$ESCRITORIO/pos.ini" --ca "$PKI/ca-rfb.pem" list
      st_lista=$?
      le_status "$P" >"$W/b-status.txt"
    fi
    kill -CONT "$CONGELADO"
    CONGELADO=""
  done
  conferir "reserva congelada: nenhuma venda falhou (3 rodadas, 2 caixas de $VB)" $((falhas_c > 0)) \
    "rodadas com falha: $falhas_c; tempos respondendo ${TEMPOS_R[*]} s; congelada ${TEMPOS_C[*]} s"
  texto='A reserva não confirma desde [0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}'
  linha_l=$(grep -E "$texto" "$W/b-login.out" | head -n 1)
  linha_v=$(grep -E "$texto" "$W/b-lista.out" | head -n 1)
  conferir "login de nível 1 com a reserva parada" $([[ -n $linha_l ]] && echo 0 || echo 1) \
    "saída $st_login: ${linha_l:-$(head -c 300 "$W/b-login.out")}"
  conferir "vis-nfce list de nível 1 com a reserva parada" $([[ -n $linha_v ]] && echo 0 || echo 1) \
    "saída $st_lista: ${linha_v:-$(head -c 300 "$W/b-lista.out")}"
  diz "status do primário com a reserva congelada: $(grep -E '^(semissíncrona|reservas)' "$W/b-status.txt" | paste -sd';')"
fi

# ---- (c) a table held by another session for 50 s -------------------------------------------------
if quer trava; then
  for tabela in nfe_info nfe_dados; do
    sql_em "$P" -e "LOCK TABLES $tabela WRITE; DO SLEEP(50); UNLOCK TABLES;" >/dev/null 2>&1 &
    TRAVA=$!
    PROCESSOS+=("$TRAVA")
    sleep 1
    t0=$(agora_s)
    pos_em "${RAIZES[0]}" "$W/c-$tabela" 1 &
    CAIXAS=($!)
    fechar_caixas
    dur=$(desde "$t0")
    primeira=$(grep -m1 -E '^(erro|mensagem):' "$W/c-$tabela.out")
    ruins=$(linhas_ruins "$W/c-$tabela.out")
    ok=1
    [[ -n $primeira && -z $ruins ]] && awk -v d="$dur" 'BEGIN { exit !(d < 20) }' && ok=0
    conferir "tabela $tabela presa 50 s por outra sessão" $ok "o caixa terminou em $dur s, saída ${STATUS_CAIXA[0]}: ${primeira:-sem erro:} ${ruins:+; em inglês: $ruins}"
    id=$(sql_em "$P" -e "SELECT ID FROM information_schema.PROCESSLIST WHERE INFO LIKE 'DO SLEEP(50)%'")
    [[ -n $id ]] && sql_em "$P" -e "KILL $id" >/dev/null 2>&1
    wait "$TRAVA" 2>/dev/null
  done
fi

# ---- F9 with and without a relay waiting 0.3 ms a round trip ----------------------------------------
if quer rede; then
  semissincrona_ligada || diz "semissíncrona não está ligada"
  M0=()
  M3=()
  for k in 1 2 3; do
    pos_em "${RAIZES[0]}" "$W/rede$k-sem" 30 &
    CAIXAS=($!)
    fechar_caixas
    pos_em "${RAIZES[0]}" "$W/rede$k-0" 30 --atraso-rede 0 &
    CAIXAS=($!)
    fechar_caixas
    pos_em "${RAIZES[0]}" "$W/rede$k-03" 30 --atraso-rede 0.3 &
    CAIXAS=($!)
    fechar_caixas
    diz "rede $k: sem o relé: $(grep -h '^vendas:' "$W/rede$k-sem.out"); relé sem atraso: $(grep -hE '^(idas|vendas:)' "$W/rede$k-0.out" | paste -sd' '); 0.3 ms: $(grep -hE '^(idas|vendas:)' "$W/rede$k-03.out" | paste -sd' ') (carga $(carga))"
  done
  ms=$(cat "$W"/rede?-sem.out | grep -o ' f9=[0-9.]*' | cut -d= -f2 | mediana)
  m0=$(cat "$W"/rede?-0.out | grep -o ' f9=[0-9.]*' | cut -d= -f2 | mediana)
  m3=$(cat "$W"/rede?-03.out | grep -o ' f9=[0-9.]*' | cut -d= -f2 | mediana)
  ok=1
  awk -v a="$ms" -v b="$m3" 'BEGIN { exit !(b - a <= 10) }' && ok=0
  conferir "F9 mediana com --atraso-rede 0.3 até 10 ms acima da sem a opção" $ok \
    "sem a opção $ms ms, relé sem atraso $m0 ms, com 0.3 $m3 ms (90 vendas cada, 1 caixa, reserva ligada; carga $(carga))"
fi

# ---- a day's binary log at scale 1 -------------------------------------------------------------------
# A day of fill --scale 1: 200,000 NFC-e and 300,000 sale notes over two years, about 274 NFC-e
# and 411 notes a day. The NFC-e: pos at a station (5 items each); the notes: bench_records notes
# on the primary's socket (5 items each).
if quer diario; then
  l0=$(log_binario)
  pos_em "${RAIZES[0]}" "$W/dia-pos" 274 &
  CAIXAS=($!)
  fechar_caixas
  l1=$(log_binario)
  CORVANEX_ROOT=$W/servidor CORVANEX_DB_SOCKET=$P/mysql.sock timeout -k 10 "$ESPERA_RODADA_S" \
    "$BENCH_RECORDS" notes --notes 411 --items 5 >"$W/dia-notes.out" 2>"$W/dia-notes.err"
  st_notes=$?
  l2=$(log_binario)
  ok=1
  ((STATUS_CAIXA[0] == 0 && st_notes == 0)) && ok=0
  conferir "um dia de escala 1 no log binário do primário" $ok \
    "$(awk -v b=$((l2 - l0)) 'BEGIN { printf "%.1f MB", b / 1e6 }'): 274 NFC-e $(awk -v b=$((l1 - l0)) 'BEGIN { printf "%.1f MB (%.1f KB cada)", b / 1e6, b / 274e3 }'), 411 notas $(awk -v b=$((l2 - l1)) 'BEGIN { printf "%.1f MB (%.1f KB cada)", b / 1e6, b / 411e3 }'); vendas $(vendidas "$W/dia-pos") de 274, notas $(grep -c '^nota ' "$W/dia-notes.out") de 411; status: $(le_status "$P" | grep '^log binário')"
fi

# ---- (g) a restore 25 sales behind the authority --------------------------------------------------
if quer restauracao; then
  mkdir -p "$W/backup"
  CORVANEX_ROOT=$W/servidor CORVANEX_DB_SOCKET=$P/mysql.sock timeout 600 "$BENCH_RECORDS" backup --out "$W/backup" \
    >"$W/g-backup.out" 2>&1 || etapa_falhou "backup manual (bench_records backup --out)" "$W/g-backup.out"
  arquivo=$(ls "$W"/backup/Backup*.sql | head -n 1)
  pos_em "${RAIZES[0]}" "$W/g-depois-do-backup" 25 &
  CAIXAS=($!)
  fechar_caixas
  conferir_vendas_um() { [[ ${STATUS_CAIXA[0]} == 0 && $(vendidas "$1") == "$2" ]]; }
  conferir_vendas_um "$W/g-depois-do-backup" 25 || etapa_falhou "25 vendas depois do backup" "$W/g-depois-do-backup.out"
  mapfile -t numeros < <(sed -n 's/^venda .* NUMERO=\([0-9]*\) EMITIDA=S .*/\1/p' "$W/g-depois-do-backup.out")
  t0=$(agora_s)
  echo corvanexdb | "$DBSERVER" restore "$P" "$arquivo" corvanexdb --replace >"$W/g-restore.log" 2>&1 ||
    etapa_falhou "restore --replace" "$W/g-restore.log"
  diz "restore --replace em $(desde "$t0") s"
  pos_em "${RAIZES[0]}" "$W/g-apos" 3 &
  CAIXAS=($!)
  fechar_caixas
  n=$(vendidas "$W/g-apos")
  perguntas=$(grep -c '^pergunta:' "$W/g-apos.out")
  primeira=$(grep -m1 -o ' f9=[0-9.]*' "$W/g-apos.out" | cut -d= -f2)
  progresso=$(grep -c 'já usado na SEFAZ' "$W/g-apos.out")
  ok=1
  ((STATUS_CAIXA[0] == 0 && n == 3 && perguntas == 0)) && ok=0
  conferir "depois da restauração 25 atrás: vendas do caixa sem passo de nível 1" $ok \
    "$n de 3 (saída ${STATUS_CAIXA[0]}), perguntas $perguntas, números já usados passados $progresso; último progresso: $(grep 'já usado na SEFAZ' "$W/g-apos.out" | tail -n 1)"
  ok=1
  awk -v f="${primeira:-99999}" 'BEGIN { exit !(f <= 5000) }' && ok=0
  conferir "primeiro F9 depois da restauração (alvo 5 s)" $ok "${primeira:--} ms; F9 $(grep '^vendas:' "$W/g-apos.out") (carga $(carga))"
  como_dono "$W/g-recuperar" "$BENCH_FRONTEND" notas-a-recuperar --user dono
  faltando=""
  for num in "${numeros[@]}"; do
    grep -qE "^a-recuperar .*NUMERO=$num .*ORIGEM=sefaz" "$W/g-recuperar.out" || faltando+=" $num"
  done
  conferir "\"Notas a recuperar\" lista cada número que a SEFAZ tem" $([[ -z $faltando && ${#numeros[@]} == 25 ]] && echo 0 || echo 1) \
    "${#numeros[@]} números vendidos depois do backup, faltando na lista:${faltando:- nenhum}; $(grep '^notas-a-recuperar:' "$W/g-recuperar.out")"
fi

# ---- (d) promote the standby, then the old primary's folder started as it is ----------------------
if quer promocao; then
  antes_s=$(nfce_no "$S")
  "$DBSERVER" stop "$P" >"$W/d-stop.log" 2>&1
  t0=$(agora_s)
  "$DBSERVER" promote "$S" >"$W/d-promote.log" 2>&1 || etapa_falhou "dbserver.sh promote" "$W/d-promote.log"
  diz "promote em $(desde "$t0") s"
  "$DBSERVER" start "$P" >"$W/d-start.log" 2>&1
  c=$?
  le_status "$P" >"$W/d-status.txt"
  cst=$?
  ok=1
  ((c == 1)) && head -n 1 "$W/d-status.txt" | grep -q parado && grep -q 'foi substituído pela reserva' "$W/d-start.log" && ok=0
  conferir "start do primário antigo depois da promoção" $ok \
    "saída $c: $(tr '\n' ' ' <"$W/d-start.log" | cut -c1-400); status (saída $cst): $(head -n 1 "$W/d-status.txt")"
  pos_em "${RAIZES[0]}" "$W/d-caixa-antigo" 1 &
  CAIXAS=($!)
  fechar_caixas
  depois_s=$(nfce_no "$S")
  ok=1
  ((STATUS_CAIXA[0] != 0 && $(vendidas "$W/d-caixa-antigo") == 0 && depois_s == antes_s)) && ok=0
  conferir "caixa com o conexao.cnf antigo não grava" $ok \
    "saída ${STATUS_CAIXA[0]}, vendas $(vendidas "$W/d-caixa-antigo"), NFC-e no promovido $antes_s -> $depois_s: $(grep -m1 -E '^(erro|mensagem):' "$W/d-caixa-antigo.out" | cut -c1-250)"
fi

resumo
((falhas == 0))
