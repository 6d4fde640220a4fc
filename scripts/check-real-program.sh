#!/usr/bin/env bash
# Drives the real program under a virtual X display as an operator does, with real X pointer and
# key events (xdotool), against a private database of its own:
#
#   scripts/check-real-program.sh [PROGRAM [FAKE_SEFAZ]]
#       (default: build-test/program/vondrel, and the tests' fake authority beside it in the build,
#       tests/support/fake_sefaz)
#
# Steps, each checked:
#   - logs in as admin through the login window;
#   - right-clicks a row of the people, products, stock and notes lists and of a person's accounts
#     (people list > Movimentações > Financeiro): a popup window opens, and Escape closes it;
#   - opens "Pesquisar Notas" from the notes list and closes it with Escape, with the "X" of its
#     title panel and with the window system's close request (WM_DELETE_WINDOW);
#   - "Emitir Nota de Saida" with the seeded parameters: a 13-digit bar code typed at a scanner's
#     speed (10 ms a key) into "Código de Barras", chosen from the box's list and added with
#     "Inserir"; the same code scanned again with no gap between keys and its Enter; then "Gravar"
#     and "Não" to the change question: the sale is in the database (note, items, stock) and its
#     receipt reached the printer CORVANEX_DEFAULT_PRINTER names (mapped by CORVANEX_PRINTERS to a
#     PDF file) with no message box;
#   - "Emitir Cupom Fiscal" by keyboard with the seeded parameters: two bar codes scanned into
#     "Código" (the whole code and its Enter with no gap between keys), each a line of the item
#     grid; Enter twice in the empty "Produto" adds no line; Delete on a line clicked in the grid
#     removes it; F6 opens "Formas de pagamento", where the split is typed (Enter, the amount, Tab,
#     the type's first letters, Enter; twice; Enter on "Continuar"); F9 records the sale (nfe_dados,
#     its item, the two nfe_pagamento rows), the fake tax authority authorises it and its receipt
#     reaches the default printer, with no message box; then a sale with an item closed by the
#     title panel's "X" asks whether to discard it, "Não" (the default) keeps it, and the window
#     system's close request and "Sim" close the window, recording nothing;
#   - "Sair" ends the program with status 0.
# Then, when openbox is installed, the program runs again under that window manager (which frames
# and places the windows itself) and each list opens at its place, positions read from the X
# server: the NF-e list's row menu at the right-click; in "Emitir Cupom Fiscal" the type list
# ("Tipo do Pagamento") right under its box (or right over it); in "Forma de Pagamento" (F6, then
# Enter in "Formas de pagamento") its type list the same; and, last, Escape on a finished split
# asks "Descartar os pagamentos lançados nesta venda?" and "Não" keeps the window and its payments.
# Without openbox these steps are skipped (a "skip:" line), not failed.
# Last, the program runs on a display of 1366x768 under openbox with the accessibility bus on
# (scripts/check-real-program-1366.sh says what it checks: the environment buttons of the fiscal
# settings drawn, read and chosen, the SSLLib and "Nivel" lists at their boxes, a cashier's
# "Alterar minha senha"); without openbox, dbus, at-spi2-core, its Python bindings or tesseract
# (with its Portuguese data) that pass is skipped, not failed. VONDREL_CHECK_ETAPAS=1366 runs that
# pass alone.
# Prints one "ok:" or "FALHOU:" line per check and exits 1 when any check failed, 0 when all
# passed, 77 when a tool it needs is missing (Xvfb, xdotool, xwininfo, the database client or
# server, openssl), so a test runner can count it as skipped. The work folder holds a test PKI
# made for the run (tests/fiscal/webservices/make_test_pki.sh), the settings files the program
# reads, the fake authority (FAKE_SEFAZ, the tests' tests/support/fake_sefaz) on a loopback port,
# and a loopback page for the connection check F9 runs (CORVANEX_CHECK_URL).
#
# Widgets are found by their place on screen: the program runs with QT_USE_NATIVE_WINDOWS=1, so
# each widget is an X window whose geometry xwininfo reports (the program is otherwise the same).
# Keys go where the focus is, as the operator's keyboard would send them. There is no window
# manager: windows take the focus themselves when they open. The lines of a grid are read from
# the screen (the pixels of its viewport).
set -uo pipefail

ROOT_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
readonly EAN=7891000100103
# The bar codes of the two products the point of sale sells.
readonly EAN_A=7891000000069 EAN_B=7891000000076
# How long a wait for something the program does at once (a window shown or closed, a row
# written) may last: each wait ends as soon as it sees the thing, so this bound costs nothing
# when all goes well, and no load on the machine comes near it.
readonly ESPERA=60

if [[ ${1:-} != --inside && ${1:-} != --inside-wm && ${1:-} != --inside-1366 ]]; then
  PROGRAM=$(realpath "${1:-$ROOT_DIR/build-test/program/vondrel}")
  [[ -x $PROGRAM ]] || { echo "check-real-program: no program at $PROGRAM" >&2; exit 2; }
  FAKE_SEFAZ=$(realpath "${2:-$(dirname "$PROGRAM")/../tests/support/fake_sefaz}")
  [[ -x $FAKE_SEFAZ ]] || { echo "check-real-program: no fake authority at $FAKE_SEFAZ" >&2; exit 2; }
  for tool in xdotool xwininfo xprop Xvfb mariadb mariadbd pdftotext python3 openssl; do
    command -v "$tool" >/dev/null || { echo "check-real-program: $tool is missing (scripts/install-deps.sh)" >&2; exit 77; }
  done
  WORK=$(mktemp -d /tmp/vondrel-real.XXXXXX)
  # shellcheck disable=SC2317  # run by the EXIT trap below
  limpar() {
    [[ -n ${DENTRO:-} ]] && kill "$DENTRO" 2>/dev/null && wait "$DENTRO" 2>/dev/null
    [[ -n ${OPENBOX:-} ]] && kill "$OPENBOX" 2>/dev/null && wait "$OPENBOX" 2>/dev/null
    [[ -n ${XVFB:-} ]] && kill "$XVFB" 2>/dev/null && wait "$XVFB" 2>/dev/null
    [[ -n ${OPENBOX2:-} ]] && kill "$OPENBOX2" 2>/dev/null && wait "$OPENBOX2" 2>/dev/null
    [[ -n ${XVFB2:-} ]] && kill "$XVFB2" 2>/dev/null && wait "$XVFB2" 2>/dev/null
    [[ -n ${SEFAZ:-} ]] && kill "$SEFAZ" 2>/dev/null && wait "$SEFAZ" 2>/dev/null
    [[ -n ${PAGINA:-} ]] && kill "$PAGINA" 2>/dev/null && wait "$PAGINA" 2>/dev/null
    "$ROOT_DIR/scripts/dbserver.sh" stop "$WORK/db" >/dev/null 2>&1
    if [[ ${falhas:-1} == 0 && -z ${MANTER:-} ]]; then rm -rf "$WORK"; else echo "work folder: $WORK (program log: $WORK/program.log)"; fi
  }
  trap limpar EXIT
  trap 'exit 1' TERM INT HUP
  export CORVANEX_ROOT=$WORK/root
  mkdir -p "$CORVANEX_ROOT"
  "$ROOT_DIR/scripts/dbserver.sh" start "$WORK/db" >"$WORK/dbserver.log" 2>&1 || { cat "$WORK/dbserver.log"; exit 1; }
  export CORVANEX_DB_SOCKET=$WORK/db/mysql.sock
  # What the lists show: two products with stock whose bar codes share their first ten digits (a
  # code that lost keys would list the other one first), a sale of today and an open instalment
  # of the first person. The parameters stay as the installation seeds them.
  mariadb --defaults-file="$WORK/db/client.cnf" corvanexdb <<SQL || exit 1
INSERT INTO produto (produto_id, nItem, cProd, cEAN, cEANTrib, xProd, DESCRICAO, PRECO, VALORCUSTO, ativo, NCM)
  VALUES (50, '0', '50', '$EAN', '$EAN', 'ARROZ TIPO 1 5KG', 'ARROZ TIPO 1', 24.90, 18, 'S', '10063021'),
         (51, '0', '51', '${EAN:0:10}097', '${EAN:0:10}097', 'FEIJAO CARIOCA 1KG', 'FEIJAO CARIOCA', 8.50, 6, 'S', '07133319');
INSERT INTO movimento_estoque (PRODUTO_ID, DATA, QUANTIDADE, ORIGEM, ORIGEM_ID)
  VALUES (50, curdate(), 40, 'PRODUTO_NO', '0'), (51, curdate(), 40, 'PRODUTO_NO', '0');
INSERT INTO nota (CADASTRO_ID, AGENTE_ID, VALOR, DESCONTO, DATA, DATA_SAIDA, TIPONOTA, NUM_NOTA, ABERTO, PAGO, TIPOPAG_ID)
  VALUES (1, 1, 49.80, 0, curdate(), curdate(), -1, '900', 'N', 'N', 0);
INSERT INTO financeiro (NOTA_ID, TIPO, DESCRICAO, DE_ID, ORIGEM, ORIGEM_ID, DATA_LANCAMENTO, DATA_VENCIMENTO,
                        DATA_VENCIMENTO_ORI, VALOR, VALORTOTAL, TIPOPAG_ID, CADASTRO_ID, PARCELA)
  SELECT NOTA_ID, 1, 'Nota de saida 900', 1, 'NOTA_SAIDA', NOTA_ID, curdate(), curdate(), curdate(), 49.80, 49.80, 3,
         (SELECT min(CADASTRO_ID) FROM cadastro), 1 FROM nota WHERE NUM_NOTA = '900';
SQL
  # What the point of sale sells: two products of the Simples Nacional issuer the installation
  # seeds (CSOSN 102, list position 2), with valid bar codes, as their editor saves them.
  mariadb --defaults-file="$WORK/db/client.cnf" corvanexdb <<SQL || exit 1
INSERT INTO produto (produto_id, nItem, cProd, cEAN, cEANTrib, xProd, DESCRICAO, NCM, uCom, uTrib, indTot, ICMS_orig,
                     ICMS_CSON, PIS_CST, PIS_pPIS, COFINSNT_CST, COFINS_pCOFINS, PRECO, VALORCUSTO, tributado, grupo,
                     ativo)
  VALUES (52, '0', '52', '$EAN_A', '$EAN_A', 'CANETA ESFEROGRAFICA AZUL', 'CANETA AZUL', '96081000', 'UN', 'UN', '1',
          '0', '2', '01', '1,65', '01', '7,6', 10.00, 4, 'S', 'Geral', 'S'),
         (53, '0', '53', '$EAN_B', '$EAN_B', 'LAPIS PRETO N 2', 'LAPIS PRETO', '96091000', 'UN', 'UN', '1',
          '0', '2', '01', '1,65', '01', '7,6', 4.50, 2, 'S', 'Geral', 'S');
INSERT INTO movimento_estoque (PRODUTO_ID, DATA, QUANTIDADE, ORIGEM, ORIGEM_ID)
  VALUES (52, curdate(), 40, 'PRODUTO_NO', '0'), (53, curdate(), 40, 'PRODUTO_NO', '0');
SQL
  export CORVANEX_PRINTERS="Recibos=$WORK/recibo.pdf"
  export CORVANEX_DEFAULT_PRINTER=Recibos

  # The point of sale sends each sale to the tax authority: here the tests' fake authority on the
  # loopback, keeping state as the real one does (the batch on /ws/nfce, the protocol query on
  # /ws/consulta), with a test PKI made for this run (its server certificate, the company's
  # certificate 11222333000181, the issuer the installation seeds). Its first line gives its port;
  # read as it comes (it ends, and with it the read, if it cannot start).
  "$ROOT_DIR/tests/fiscal/webservices/make_test_pki.sh" "$WORK/pki" >"$WORK/pki.log" 2>&1 || { cat "$WORK/pki.log"; exit 1; }
  PKI=$WORK/pki
  echo '{"routes": {"/ws/nfce": [{"authority": true}], "/ws/consulta": [{"authority": true}]}}' >"$WORK/cenario.json"
  exec 4< <(exec "$FAKE_SEFAZ" --cert "$PKI/servidor.crt" --key "$PKI/servidor.key" --client-ca "$PKI/ca-rfb.pem" \
    --schemas "$ROOT_DIR/schemas/nfe" --scenario "$WORK/cenario.json" --log "$WORK/sefaz.log" 2>"$WORK/sefaz.err")
  SEFAZ=$!
  read -r linha <&4
  [[ $linha =~ ^port=([0-9]+)$ ]] || { echo "check-real-program: the fake authority did not start: $(cat "$WORK/sefaz.err")" >&2; exit 1; }
  URL=https://127.0.0.1:${BASH_REMATCH[1]}
  printf '[NFCe_SP_H]\nNfeAutorizacao_4.00=%s/ws/nfce\nNfeConsultaProtocolo_4.00=%s/ws/consulta\n%s\n%s\n' "$URL" "$URL" \
    URL-QRCode=https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode \
    URL-ConsultaNFCe=https://www.homologacao.nfce.fazenda.sp.gov.br/consulta >"$CORVANEX_ROOT/FyxoNFeServicos.ini"
  # The fiscal settings file as the settings window writes it: the company's certificate, the CA
  # of the authority's server, NFC-e in homologation in SP with the CSC.
  printf '%s\n' '[Certificado]' SSLLib=1 CryptLib=1 HttpLib=3 XmlSignLib=4 "Caminho=$PKI/empresa.pfx" Senha=senha123 \
    "ArquivoCAServidor=$PKI/ca-rfb.pem" '[Geral]' ModeloDF=1 VersaoDF=3 PathSchemas= IdToken=1 \
    Token=123456789012345678901234567890123456 '[WebService]' UF=SP Ambiente=1 Aguardar=0 Intervalo=0 Tentativas=5 \
    TimeOut=120000 >"$CORVANEX_ROOT/vondrel.ini"
  # The connection check F9 runs (a page that answers, so no warning comes up): a page served on
  # the loopback, on a port its server takes itself and says.
  exec 5< <(exec python3 -u -c '
import http.server, sys
class Pagina(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(204)
        self.end_headers()
    def log_message(self, *a):
        pass
s = http.server.HTTPServer(("127.0.0.1", 0), Pagina)
print("port=%d" % s.server_address[1], flush=True)
s.serve_forever()
' 2>"$WORK/pagina.err")
  PAGINA=$!
  read -r linha <&5
  [[ $linha =~ ^port=([0-9]+)$ ]] || { echo "check-real-program: the check page did not start: $(cat "$WORK/pagina.err")" >&2; exit 1; }
  export CORVANEX_CHECK_URL=http://127.0.0.1:${BASH_REMATCH[1]}/
  # A build with the address sanitizer: its leak report at exit is the unit tests' business.
  export QT_USE_NATIVE_WINDOWS=1 ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
  unset QT_QPA_PLATFORM
  # A virtual display of $1 pixels: the X server takes a free display number itself and says which
  # (choosing one beforehand races with other runs on the machine). Sets DISPLAY; $2 names its files.
  tela_virtual() {
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset 3>"$WORK/$2" 2>"$WORK/$2.log" &
    local pid=$!
    for _ in $(seq $((ESPERA * 10))); do
      [[ -s $WORK/$2 ]] && break
      sleep 0.1
    done
    [[ -s $WORK/$2 ]] || { echo "check-real-program: the virtual display did not start" >&2; cat "$WORK/$2.log" >&2; exit 1; }
    DISPLAY=":$(head -1 "$WORK/$2")"
    export DISPLAY
    TELA_PID=$pid
  }
  # openbox on the display; returns once it manages the screen.
  gerenciador() {
    openbox >"$WORK/$1" 2>&1 &
    GERENCIADOR_PID=$!
    for _ in $(seq $((ESPERA * 10))); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
      sleep 0.1
    done
  }
  unset XAUTHORITY
  falhas=0
  if [[ ${VONDREL_CHECK_ETAPAS:-todas} == todas ]]; then
    tela_virtual 1280x900 display
    XVFB=$TELA_PID
    timeout -k 10 2000 "$0" --inside "$PROGRAM" "$WORK" &
    DENTRO=$!
    wait "$DENTRO"
    falhas=$?
    DENTRO=
    # The same program under a window manager, which frames the windows and places them itself.
    if ((falhas != 77)) && command -v openbox >/dev/null; then
      gerenciador openbox.log
      OPENBOX=$GERENCIADOR_PID
      timeout -k 10 900 "$0" --inside-wm "$PROGRAM" "$WORK" &
      DENTRO=$!
      wait "$DENTRO"
      comGerenciador=$?
      DENTRO=
      ((falhas == 0)) && falhas=$comGerenciador
    elif ((falhas != 77)); then
      echo "skip: openbox is not installed (scripts/install-deps.sh): the steps under a window manager were not run"
    fi
  fi
  # A shop's laptop screen, 1366x768, under the window manager, the program read through the
  # accessibility bus (a session bus of this run, the bus launcher of at-spi2-core) and the screen.
  falta=""
  for tool in openbox dbus-run-session tesseract; do command -v "$tool" >/dev/null || falta+=" $tool"; done
  [[ -x /usr/libexec/at-spi-bus-launcher ]] || falta+=" at-spi2-core"
  PY_TELA=""
  for py in python3 /usr/bin/python3; do
    "$py" -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null && { PY_TELA=$(command -v "$py"); break; }
  done
  [[ -n $PY_TELA ]] || falta+=" gir1.2-atspi-2.0"
  tesseract --list-langs 2>/dev/null | grep -qx por || falta+=" tesseract-ocr-por"
  if ((falhas != 77)) && [[ -z $falta ]]; then
    export PY_TELA
    tela_virtual 1366x768 display-1366
    XVFB2=$TELA_PID
    gerenciador openbox-1366.log
    OPENBOX2=$GERENCIADOR_PID
    QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 timeout -k 10 600 \
      dbus-run-session -- "$0" --inside-1366 "$PROGRAM" "$WORK" 2>"$WORK/bus-1366.log" &
    DENTRO=$!
    wait "$DENTRO"
    em1366=$?
    DENTRO=
    ((falhas == 0)) && falhas=$em1366
  elif ((falhas != 77)); then
    echo "skip:$falta not installed (scripts/install-deps.sh): the steps at 1366x768 read through the accessibility bus were not run"
  fi
  exit "$falhas"
fi

MODO=$1
PROGRAM=$2
WORK=$3
falhas=0
ok() { echo "ok: $*"; }
falhou() {
  echo "FALHOU: $*"
  falhas=$((falhas + 1))
}
# The receipt in PDF file $1 shows the item $2 and the total $3; $4 names the receipt, $5 the printer.
recibo_mostra() {
  local texto
  if [[ ! -s $1 ]]; then
    falhou "no ${4#the } reached $5"
    return
  fi
  texto=$(pdftotext -layout "$1" - 2>/dev/null)
  if grep -q "$2" <<<"$texto" && grep -q "$3" <<<"$texto"; then
    ok "$4 reached $5 with the item and the total $3"
  else
    falhou "$4 on Recibos does not show the item: $(tr '\n' ' ' <<<"$texto" | cut -c1-300)"
  fi
}
sql() { mariadb --defaults-file="$WORK/db/client.cnf" -N -B corvanexdb -e "$1"; }
# Waits up to $ESPERA s for the query $1 to answer $2; prints the last answer.
esperar_sql() {
  local r
  for _ in $(seq $((ESPERA * 5))); do
    r=$(sql "$1")
    [[ $r == "$2" ]] && break
    sleep 0.2
  done
  echo "$r"
}

# The program's visible top-level windows: "id<TAB>name", one a line.
janelas() {
  for id in $(xdotool search --onlyvisible --maxdepth 1 --name '' 2>/dev/null); do
    printf '%s\t%s\n' "$id" "$(xdotool getwindowname "$id" 2>/dev/null)"
  done | sort
}

tamanho() { xwininfo -id "$1" 2>/dev/null | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w + 0, h + 0 }'; }

# A window that is not in the list $1 and is at least $2 x $3 pixels (default 300 x 150: a window
# of the program, not a tooltip or a popup menu); waits up to $ESPERA s for one.
nova_janela() {
  local minw=${2:-300} minh=${3:-150}
  for _ in $(seq $((ESPERA * 10))); do
    local id w h
    for id in $(janelas | cut -f1 | grep -vxF -f <(echo "$1")); do
      read -r w h < <(tamanho "$id")
      if ((w >= minw && h >= minh)); then
        echo "$id"
        return 0
      fi
    done
    sleep 0.1
  done
  return 1
}

# Waits up to $ESPERA s for a visible top-level window whose name contains $1; prints its id.
esperar_janela() {
  for _ in $(seq $((ESPERA * 10))); do
    local id
    id=$(janelas | awk -F'\t' -v n="$1" 'index($2, n) { print $1; exit }')
    [[ -n $id ]] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

fechada() { ! xdotool search --onlyvisible --maxdepth 1 --name '' 2>/dev/null | grep -qx "$1"; }

# Waits up to $ESPERA s for the window $1 to be gone.
esperar_fechar() {
  for _ in $(seq $((ESPERA * 10))); do
    fechada "$1" && return 0
    sleep 0.1
  done
  return 1
}

# Widgets of a window, by geometry: "depth x y w h id" (absolute x, y), mapped ones only.
widgets() {
  xwininfo -id "$1" -tree | python3 -c '
import re, subprocess, sys
for line in sys.stdin:
    m = re.match(r"^(\s+)(0x[0-9a-f]+) .*?\s(\d+)x(\d+)[+-]\d+[+-]\d+\s+\+(-?\d+)\+(-?\d+)\s*$", line)
    if not m: continue
    depth = len(m.group(1)) // 3
    wid = m.group(2)
    st = subprocess.run(["xwininfo", "-id", wid], capture_output=True, text=True).stdout
    if "IsViewable" not in st: continue
    print(depth, m.group(5), m.group(6), m.group(3), m.group(4), wid)
'
}

# A click of button $3 (default the left one) at x $1, y $2: the pointer moves there, then a
# press and a release, as a mouse does.
clicar() {
  xdotool mousemove "$1" "$2"
  sleep 0.2
  xdotool click "${3:-1}"
  sleep 0.6
}

# The first row of a window's grid: the deepest widget that takes a fifth of the window or more
# (the grid's viewport); prints "x y" a little inside its top-left corner.
primeira_linha() {
  local id=$1
  local area
  area=$(xdotool getwindowgeometry "$id" | awk '/Geometry/ { split($2, g, "x"); print g[1] * g[2] }')
  widgets "$id" | awk -v a="$area" '$4 * $5 >= a / 5 { print }' | sort -k1,1nr -k4,4nr | head -1 |
    awk '{ print $2 + 40, $3 + 8 }'
}

# Every viewable top-level window, named or not (a popup menu has no name), one id a line.
mapeadas() {
  xwininfo -root -children | awk '/^ +0x/ { print $1 }' | while read -r id; do
    xwininfo -id "$id" 2>/dev/null | grep -q IsViewable && echo "$id"
  done | sort
}

# The top-level windows mapped since the list $1 was taken; waits up to $ESPERA s for one.
novas_mapeadas() {
  local novas
  for _ in $(seq $((ESPERA * 10))); do
    novas=$(comm -13 <(echo "$1") <(mapeadas))
    [[ -n $novas ]] && { echo "$novas"; return 0; }
    sleep 0.1
  done
  return 1
}

# Waits up to $ESPERA s for the top-level window $1 (named or not) to be unmapped.
esperar_desmapear() {
  for _ in $(seq $((ESPERA * 10))); do
    mapeadas | grep -qx "$1" || return 0
    sleep 0.1
  done
  return 1
}

# Right-clicks the first row of the window's grid (a left click on it first, as an operator picks
# the row); true when a new popup window opened. Prints the popup's id.
popup_na_linha() {
  local id=$1 antes x y
  read -r x y < <(primeira_linha "$id")
  [[ -n ${x:-} ]] || return 1
  clicar "$x" "$y" 1
  antes=$(mapeadas)
  clicar "$x" "$y" 3
  novas_mapeadas "$antes" | head -1
}

# Right-clicks a row of the list window $2 (named $1 in the report), checks the popup opened and
# that Escape closes it; leaves it open when $3 is "aberto".
checar_popup() {
  local nome=$1 id=$2 popup
  if popup=$(popup_na_linha "$id"); then
    ok "$nome: a right-click on a row opened a popup window ($(tamanho "$popup" | tr ' ' x))"
  else
    falhou "$nome: no popup window after a right-click on a row"
    return 1
  fi
  [[ ${3:-} == aberto ]] && return 0
  xdotool key Escape
  esperar_desmapear "$popup" || falhou "$nome: Escape did not close the popup"
}

# The title panel's "X" of a window: the rightmost small widget in its top 40 pixels.
fechar_pelo_x() {
  local id=$1 wy x y
  wy=$(xdotool getwindowgeometry "$id" | awk '/Position/ { split($2, p, ","); print p[2] }')
  read -r x y < <(widgets "$id" | awk -v t="$wy" '$3 - t < 40 && $4 <= 40 && $5 <= 40 { print $2 + $4 / 2, $3 + $5 / 2 }' |
    sort -k1,1nr | head -1)
  [[ -n ${x:-} ]] || return 1
  clicar "${x%.*}" "${y%.*}"
}

# The window system's close request (what a window manager sends for its frame's X or Alt+F4):
# WM_PROTOCOLS / WM_DELETE_WINDOW to the window $1.
pedir_fechamento() {
  python3 - "$1" <<'PY'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]

class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

d = x.XOpenDisplay(None)
w = int(sys.argv[1], 0)
e = Event()
e.xclient.type = 33  # ClientMessage
e.xclient.window = w
e.xclient.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
e.xclient.format = 32
e.xclient.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(d, w, 0, 0, ctypes.byref(e))
x.XFlush(d)
x.XCloseDisplay(d)
PY
}

# The lines a grid shows, read from the screen: the grid draws a light line across its whole
# width under each of its lines (and none where it has no line), so each pixel row of the grid's
# viewport (the X window $1) that is one colour from end to end, neither the background nor
# anything darker, closes a line. Prints one "x y" per line, from top to bottom (absolute: a
# point near the line's left end, halfway down it).
linhas_na_grade() {
  python3 - "$1" <<'PY'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")

class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]

class Attributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("pad", ctypes.c_long * 32)]

x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
x.XGetImage.restype = ctypes.POINTER(XImage)
x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                        ctypes.c_ulong, ctypes.c_int]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                    ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                    ctypes.POINTER(ctypes.c_ulong)]
d = x.XOpenDisplay(None)
w = int(sys.argv[1], 0)
a = Attributes()
x.XGetWindowAttributes(d, w, ctypes.byref(a))
ax, ay, filho = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
x.XTranslateCoordinates(d, w, x.XDefaultRootWindow(d), 0, 0, ctypes.byref(ax), ctypes.byref(ay), ctypes.byref(filho))
img = x.XGetImage(d, w, 0, 0, a.width, a.height, 0xFFFFFFFF, 2)  # ZPixmap
if not img or img.contents.bits_per_pixel != 32:
    sys.exit("linhas_na_grade: the grid's pixels could not be read")
img = img.contents
dados = ctypes.string_at(img.data, img.bytes_per_line * a.height)
linha = lambda y: dados[y * img.bytes_per_line:y * img.bytes_per_line + 4 * a.width]  # B, G, R, unused
fundo = linha(a.height - 1)[:3]
topo = 0
for y in range(a.height):
    px = linha(y)
    cor = px[:3]
    if cor == fundo or 0.114 * cor[0] + 0.587 * cor[1] + 0.299 * cor[2] < 150:
        continue
    if all(px[i:i + 3] == cor for i in range(4, len(px), 4)):
        print(ax.value + 30, ay.value + (topo + y) // 2)
        topo = y + 1
PY
}

# The speed bar of the main window $1 (its child with the most children): the centres "x y" of its
# buttons, left to right after the caption label, one a line.
botoes_da_barra() {
  xwininfo -id "$1" -tree | python3 -c '
import re, sys
lines = sys.stdin.read().splitlines()
best = None
for i, l in enumerate(lines):
    m = re.match(r"^(\s+)(\d+) child", l)
    if m and len(m.group(1)) == 8 and (best is None or int(m.group(2)) > best[1]):
        best = (i, int(m.group(2)))
kids = []
for l in lines[best[0] + 1:best[0] + 1 + best[1]]:
    m = re.search(r"(\d+)x(\d+)[+-]\d+[+-]\d+\s+\+(-?\d+)\+(-?\d+)", l)
    kids.append((int(m.group(3)) + int(m.group(1)) // 2, int(m.group(4)) + int(m.group(2)) // 2))
for x, y in sorted(kids)[1:]:
    print(x, y)
'
}

# Opens a window with a click at "x y" ($2) of the main window and closes it again with the window
# system's close request; $1 names it in the report. True when it opened and closed.
abrir_e_fechar() {
  local nome=$1 x y antes janela
  read -r x y <<<"$2"
  [[ -n ${y:-} ]] || { falhou "$nome: its button was not found on the main window"; return 1; }
  antes=$(janelas | cut -f1)
  clicar "$x" "$y"
  if ! janela=$(nova_janela "$antes"); then
    falhou "$nome did not open"
    return 1
  fi
  sleep 0.5
  pedir_fechamento "$janela"
  esperar_fechar "$janela" || { falhou "$nome did not close on the window system's close request"; return 1; }
}

# The manual backup as the operator makes it, twice, each followed by "Cadastro" (the speed bar's)
# and "Emitir Cupom Fiscal" (the second of the main window's 260-pixel buttons), opened and closed:
# a right-click on the main window's picture (the largest widget of its surface), "backup" in its
# menu (the fourth entry: Down four times, Enter), a folder of its own typed into the folder
# dialog and Enter there; each backup's file lands in that folder, and Enter answers the notice.
# One "ok:" line when the program still runs and every window opened; $1 says where the step runs.
backup_e_janelas() {
  local onde=$1 pasta=$WORK/backups-$2 fx fy rodada antes menu dialogo aviso feitos abertas=0
  mkdir -p "$pasta"
  read -r fx fy < <(widgets "$principal" | awk '$1 == 2 { print $4 * $5, $2 + $4 / 2, $3 + $5 / 2 }' | sort -k1,1nr |
    head -1 | awk '{ printf "%d %d\n", $2, $3 }')
  [[ -n ${fy:-} ]] || { falhou "$onde: the main window's picture was not found"; return; }
  for rodada in 1 2; do
    xdotool windowfocus --sync "$principal" 2>/dev/null
    antes=$(mapeadas)
    clicar "$fx" "$fy" 3
    if ! menu=$(novas_mapeadas "$antes" | head -1); then
      falhou "$onde: a right-click on the main window's picture opened no menu (backup $rodada)"
      return
    fi
    sleep 0.3
    xdotool key Down Down Down Down Return
    if ! dialogo=$(esperar_janela "Selecione o local para gravar o Backup"); then
      falhou "$onde: \"backup\" in the picture's menu opened no folder dialog (backup $rodada)"
      return
    fi
    sleep 1
    xdotool windowfocus --sync "$dialogo" 2>/dev/null
    xdotool type --delay 20 "$pasta/"
    sleep 0.3
    xdotool key Return
    for _ in $(seq $((ESPERA * 10))); do
      feitos=$(find "$pasta" -maxdepth 1 -name 'Backup*.sql' | wc -l)
      ((feitos >= rodada)) && break
      sleep 0.1
    done
    if ((feitos < rodada)); then
      falhou "$onde: backup $rodada wrote no file into the chosen folder $pasta ($(ls -A "$pasta" | tr '\n' ' '))"
      return
    fi
    # The progress window goes as the file takes its name; the notice comes after it.
    sleep 1
    if aviso=$(nova_janela "$so_principal" 100 50); then
      xdotool windowfocus --sync "$aviso" 2>/dev/null
      xdotool key Return
      esperar_fechar "$aviso" || { falhou "$onde: Enter did not close the backup's notice"; return; }
    else
      falhou "$onde: no notice after backup $rodada"
    fi
    kill -0 "$APP" 2>/dev/null || break
    abrir_e_fechar "Cadastro after backup $rodada ($onde)" "$(botoes_da_barra "$principal" | awk 'NR == 1')" &&
      abertas=$((abertas + 1))
    abrir_e_fechar "Emitir Cupom Fiscal after backup $rodada ($onde)" \
      "$(widgets "$principal" | awk '$4 == 260' | sort -k3,3n | awk 'NR == 2 { print $2 + 130, $3 + 17 }')" &&
      abertas=$((abertas + 1))
  done
  sleep 1
  if ! kill -0 "$APP" 2>/dev/null; then
    falhou "$onde: the program ended after a backup: $(grep -m1 -E 'ERROR|malloc|free|abort|Abort' "$LOG" 2>/dev/null)"
  elif ((abertas == 4)); then
    ok "$onde: two backups into the folder chosen in the dialog ($(ls "$pasta" | tr '\n' ' ')), each followed by Cadastro and Emitir Cupom Fiscal; the program lives"
  fi
}

# ---- Under a window manager: each list opens at its place. The window manager frames the program's
# windows and places them itself; where a list or menu opens is compared with where its box or the
# click is, both read from the X server.
if [[ $MODO == --inside-wm || $MODO == --inside-1366 ]]; then
  # The program's windows are the window manager's clients now (each inside a frame of its own).
  janelas() {
    local id
    for id in $(xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -o '0x[0-9a-f]*'); do
      xwininfo -id "$id" 2>/dev/null | grep -q IsViewable || continue
      printf '%s\t%s\n' "$id" "$(xdotool getwindowname "$id" 2>/dev/null)"
    done | sort
  }
  fechada() { ! janelas | cut -f1 | grep -qx "$1"; }
  # Reading the clients takes a round trip per window: the waits below are bounded by the clock.
  nova_janela() {
    local minw=${2:-300} minh=${3:-150} id w h fim=$((SECONDS + ESPERA))
    while ((SECONDS < fim)); do
      for id in $(janelas | cut -f1 | grep -vxF -f <(echo "$1")); do
        read -r w h < <(tamanho "$id")
        ((w >= minw && h >= minh)) && { echo "$id"; return 0; }
      done
      sleep 0.1
    done
    return 1
  }
  esperar_janela() {
    local id fim=$((SECONDS + ESPERA))
    while ((SECONDS < fim)); do
      id=$(janelas | awk -F'\t' -v n="$1" 'index($2, n) { print $1; exit }')
      [[ -n $id ]] && { echo "$id"; return 0; }
      sleep 0.1
    done
    return 1
  }
  esperar_fechar() {
    local fim=$((SECONDS + ESPERA))
    while ((SECONDS < fim)); do
      fechada "$1" && return 0
      sleep 0.1
    done
    return 1
  }
  # Geometry "x y w h" of the X window $1, as the X server has it (absolute).
  onde() {
    xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
      /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }'
  }
  # The popup (a window the window manager does not frame) mapped since the list $1 was taken;
  # waits up to $ESPERA s for one.
  nova_popup() {
    local id fim=$((SECONDS + ESPERA))
    while ((SECONDS < fim)); do
      for id in $(comm -13 <(echo "$1") <(mapeadas)); do
        xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes' && { echo "$id"; return 0; }
      done
      sleep 0.1
    done
    return 1
  }
  # Clicks the box at "x y w h" ($2) of window $3 and checks its list opens right under it (or right
  # over it), within 3 pixels; $1 names the list in the report. Escape closes the list again.
  checar_lista() {
    local nome=$1 bx by bw bh antes lista lx ly lw lh
    read -r bx by bw bh <<<"$2"
    antes=$(mapeadas)
    clicar $((bx + bw / 2)) $((by + bh / 2))
    if ! lista=$(nova_popup "$antes"); then
      falhou "$nome: a click on the box opened no list"
      return 1
    fi
    sleep 0.3
    read -r lx ly lw lh < <(onde "$lista")
    if ((lx - bx <= 3 && bx - lx <= 3)) &&
      (((ly - (by + bh) <= 3 && (by + bh) - ly <= 3) || ((by - (ly + lh) <= 3 && (ly + lh) - by <= 3)))); then
      ok "$nome opened at its box under a window manager (box at $bx,$by ${bw}x$bh, list at $lx,$ly ${lw}x$lh)"
    else
      falhou "$nome opened away from its box under a window manager: box at $bx,$by ${bw}x$bh, list at $lx,$ly ${lw}x$lh"
    fi
    xdotool key Escape
    esperar_desmapear "$lista" || falhou "$nome: Escape did not close the list"
  }

  entrar_sob_gerenciador() {  # LOGIN SENHA LOG: the program started and logged in; sets APP, principal
    "$PROGRAM" >"$3" 2>&1 &
    APP=$!
    local login
    login=$(esperar_janela "Bem vindo") || parar "under a window manager the login window did not open ($1)"
    sleep 1
    xdotool windowactivate --sync "$login" 2>/dev/null
    xdotool type --delay 40 "$1"
    xdotool key Tab
    xdotool type --delay 40 "$2"
    xdotool key Return
    principal=$(esperar_janela ":::") || parar "under a window manager the main window did not open after the login ($1)"
    sleep 1
  }
  encerrar() {
    kill "$APP" 2>/dev/null
    wait "$APP" 2>/dev/null
  }
  trap encerrar EXIT
  trap 'exit 1' TERM INT HUP
  parar() {
    falhou "$*"
    echo "visible windows:"
    janelas
    exit 1
  }
fi

if [[ $MODO == --inside-1366 ]]; then
  . "$ROOT_DIR/scripts/check-real-program-1366.sh"
  exit
fi

if [[ $MODO == --inside-wm ]]; then
  # An authorised NF-e of today, a row of the NF-e list; the payments typed here are the ones
  # numbered after those of the sales before.
  sql "INSERT INTO nfe_dados (CADASTRO_ID, NUMERO, MODELO, SERIE, DATA_EMI, TIPONF, FINNFE, TIPOIMPRESSAO, EMITIDA,
                              VALOR_NF, VALOR_PRODUTOS)
       VALUES (1, 77, 55, 1, curdate(), 1, 0, 1, 'S', 100, 100)" || exit 1
  ultimo_pagamento=$(sql "select coalesce(max(NFE_PAGAMENTO_ID), 0) from nfe_pagamento")
  pagamentos="select coalesce(group_concat(concat(NFE_TIPOPAG_ID, '=', VALOR)), '') from nfe_pagamento
              where NFE_PAGAMENTO_ID > $ultimo_pagamento"
  LOG=$WORK/program-wm.log
  entrar_sob_gerenciador admin admin "$LOG"
  ok "logged in as admin under a window manager (openbox)"
  so_principal=$(janelas | cut -f1)

  backup_e_janelas "under a window manager" wm

  # The NF-e list (the speed bar's seventh button): a right-click on its row opens the row menu at
  # the click.
  read -r x y < <(xwininfo -id "$principal" -tree | python3 -c '
import re, sys
lines = sys.stdin.read().splitlines()
best = None
for i, l in enumerate(lines):
    m = re.match(r"^(\s+)(\d+) child", l)
    if m and len(m.group(1)) == 8 and (best is None or int(m.group(2)) > best[1]):
        best = (i, int(m.group(2)))
kids = []
for l in lines[best[0] + 1:best[0] + 1 + best[1]]:
    m = re.search(r"(\d+)x(\d+)[+-]\d+[+-]\d+\s+\+(-?\d+)\+(-?\d+)", l)
    kids.append((int(m.group(3)) + int(m.group(1)) // 2, int(m.group(4)) + int(m.group(2)) // 2))
x, y = sorted(kids)[1:][6]
print(x, y)
')
  clicar "$x" "$y"
  if nfe=$(nova_janela "$so_principal"); then
    sleep 1
    read -r x y < <(primeira_linha "$nfe")
    clicar "$x" "$y" 1
    antes=$(mapeadas)
    clicar "$x" "$y" 3
    if menu=$(nova_popup "$antes"); then
      read -r mx my _ _ < <(onde "$menu")
      if ((mx - x <= 3 && x - mx <= 3 && my - y <= 3 && y - my <= 3)); then
        ok "the NF-e list's row menu opened at the right-click under a window manager (click $x,$y, menu at $mx,$my)"
      else
        falhou "the NF-e list's row menu opened away from the right-click under a window manager: click $x,$y, menu at $mx,$my"
      fi
      xdotool key Escape
      esperar_desmapear "$menu" || falhou "Escape did not close the NF-e list's row menu"
    else
      falhou "a right-click on a row of the NF-e list opened no menu under a window manager"
    fi
    pedir_fechamento "$nfe"
    esperar_fechar "$nfe" || falhou "the NF-e list did not close on the window system's close request"
  else
    falhou "under a window manager the NF-e list did not open from the speed bar"
  fi

  # "Emitir Cupom Fiscal" (the second of the main window's 260-pixel buttons).
  read -r cx cy < <(widgets "$principal" | awk '$4 == 260' | sort -k3,3n | awk 'NR == 2 { print $2 + 130, $3 + 17 }')
  [[ -n ${cx:-} ]] || parar "the main window's Emitir Cupom Fiscal button was not found"
  clicar "$cx" "$cy"
  pdv=$(nova_janela "$so_principal") || parar "under a window manager Emitir Cupom Fiscal did not open"
  sleep 1
  widgets "$pdv" >"$WORK/pdv-wm-widgets.txt"
  # "Tipo do Pagamento": the lowest box of the window's left column (left of the item grid, which
  # starts past the "Código" box of the top row).
  read -r gx < <(awk '$1 == 2 && $5 == 22 { print $2 }' "$WORK/pdv-wm-widgets.txt" | sort -n | sed -n 2p)
  tipo=$(awk -v g="${gx:-0}" '$5 == 22 && $4 >= 150 && $2 + $4 < g { print $3, $2, $4, $5 }' "$WORK/pdv-wm-widgets.txt" |
    sort -k1,1nr | head -1 | awk '{ print $2, $1, $3, $4 }')
  if [[ -n $tipo ]]; then
    checar_lista "the till's type list (Tipo do Pagamento)" "$tipo"
  else
    falhou "the type list of Emitir Cupom Fiscal was not found"
  fi

  # A sale of one item (a scan into "Código"), then F6: "Formas de pagamento"; Enter opens "Forma de
  # Pagamento", whose type list is the second of its two wide boxes ("Valor", then the type).
  read -r cx cy < <(awk '$1 == 2 && $5 == 22 { n[$3]++; x[$3] = x[$3] " " $2 ":" $4 }
    END { for (y in n) if (n[y] > n[m]) m = y; k = split(x[m], c, " "); for (i = 1; i <= k; i++) print c[i], m }' \
    "$WORK/pdv-wm-widgets.txt" | sort -t: -k1,1n | head -1 | awk -F'[: ]' '{ printf "%d %d ", $1 + $2 / 2, $3 + 11 }')
  clicar "$cx" "$cy"
  xdotool type --delay 0 "$EAN_A"
  xdotool key --delay 0 Return
  sleep 2
  antes=$(janelas | cut -f1)
  xdotool key F6
  formas=$(nova_janela "$antes") || parar "under a window manager F6 opened no window (Formas de pagamento)"
  sleep 1
  antes=$(janelas | cut -f1)
  xdotool key Return
  forma=$(nova_janela "$antes" 100 50) || parar "under a window manager Enter in Formas de pagamento opened no dialog"
  sleep 1
  read -r valor caixa < <(widgets "$forma" | awk '$5 == 22 && $4 >= 200 { print $3 ":" $2 ":" $4 ":" $5 }' | sort -t: -k1,1n |
    head -2 | tr ':' ' ' | awk '{ printf "%s,%s,%s,%s ", $2, $1, $3, $4 }')
  if [[ -n ${caixa:-} ]]; then
    checar_lista "the payment dialog's type list (Forma de Pagamento)" "${caixa//,/ }"
  else
    falhou "the type list of Forma de Pagamento was not found"
  fi

  # The whole total in one payment (10,00 in cash) finishes the split; then Escape in "Formas de
  # pagamento" asks before it discards the payment, and "Não" keeps the window and the payment.
  IFS=, read -r vx vy vw vh <<<"$valor"
  clicar $((vx + vw / 2)) $((vy + vh / 2))
  xdotool key ctrl+a
  xdotool type --delay 40 "10,00"
  xdotool key Tab
  sleep 0.2
  xdotool type --delay 40 "Din"
  xdotool key Return
  esperar_fechar "$forma" || parar "Enter did not close Forma de Pagamento under a window manager"
  pagos=$(esperar_sql "$pagamentos" "1=10")
  [[ $pagos == "1=10" ]] || falhou "under a window manager the split holds \"$pagos\" (expected 1=10: 10,00 in cash)"
  xdotool windowactivate --sync "$formas" 2>/dev/null
  sleep 0.3
  antes=$(janelas | cut -f1)
  xdotool key Escape
  if pergunta=$(nova_janela "$antes" 100 50); then
    sleep 0.5
    # "Não" is the question's default button: Enter answers it.
    xdotool key Return
    sleep 1
    pagos=$(sql "$pagamentos")
    if ! fechada "$formas" && [[ $pagos == "1=10" ]]; then
      ok "Escape on a finished split asked first (a question box, $(tamanho "$pergunta" | tr ' ' x)) and \"Não\" kept the window and its payment"
    else
      falhou "after Escape on a finished split and \"Não\" the window is $(fechada "$formas" && echo closed || echo open) and the payments are \"$pagos\" (expected open, 1=10)"
    fi
  else
    falhou "Escape on a finished split in Formas de pagamento asked nothing (expected \"Descartar os pagamentos lançados nesta venda?\")"
  fi
  ((falhas == 0)) && echo "all checks under a window manager passed" || echo "$falhas check(s) under a window manager failed"
  ((falhas == 0))
  exit
fi

LOG=$WORK/program.log
"$PROGRAM" >"$LOG" 2>&1 &
APP=$!
encerrar() {
  kill "$APP" 2>/dev/null
  wait "$APP" 2>/dev/null
}
trap encerrar EXIT
trap 'exit 1' TERM INT HUP
parar() {
  falhou "$*"
  echo "visible windows:"
  janelas
  exit 1
}

login=$(esperar_janela "Bem vindo") || parar "the login window did not open"
sleep 1
xdotool windowfocus --sync "$login" 2>/dev/null
xdotool type --delay 40 admin
xdotool key Tab
xdotool type --delay 40 admin
xdotool key Return
principal=$(esperar_janela ":::") || parar "the main window did not open after the login"
sleep 1
ok "logged in as admin; main window \"$(xdotool getwindowname "$principal")\""
so_principal=$(janelas | cut -f1)

# The speed bar: the main window's child with the most children near its top; its buttons left to
# right after the caption label.
barra=$(botoes_da_barra "$principal")
mapfile -t BARRA <<<"$barra"
((${#BARRA[@]} >= 5)) || parar "the main window's speed bar was not found"
botao() {  # Cadastro Produtos Financeiro Estoque Notas NFC-e NF-e XML-import Usuarios Sair
  local i
  case $1 in
    Cadastro) i=0 ;; Produtos) i=1 ;; Estoque) i=3 ;; Notas) i=4 ;;
  esac
  echo "${BARRA[$i]}"
}

# Opens a list from the speed bar; prints its window.
lista() {  # NAME BUTTON
  local antes id x y
  antes=$(janelas | cut -f1)
  read -r x y < <(botao "$2")
  clicar "$x" "$y"
  id=$(nova_janela "$antes") || { echo "FALHOU: $1: no window opened" >&2; return 1; }
  sleep 0.5
  echo "$id"
}

for caso in "people list:Cadastro" "products list:Produtos" "stock list:Estoque" "notes browse:Notas"; do
  nome=${caso%%:*}
  if ! id=$(lista "$nome" "${caso##*:}"); then
    falhou "$nome did not open from the speed bar"
    continue
  fi
  checar_popup "$nome \"$(xdotool getwindowname "$id")\"" "$id"
  sleep 0.3
  if [[ $nome == "people list" ]]; then
    # Movimentações > Financeiro on the first person: the person's accounts.
    if checar_popup "people list, again" "$id" aberto >/dev/null; then
      antes=$(janelas | cut -f1)
      xdotool key Down Right Return
      if contas=$(nova_janela "$antes"); then
        sleep 0.5
        checar_popup "a person's accounts \"$(xdotool getwindowname "$contas")\"" "$contas"
        fechar_pelo_x "$contas"
        esperar_fechar "$contas" || { falhou "a person's accounts: its X did not close it"; xdotool key Escape; }
      else
        falhou "Movimentações > Financeiro opened no window"
      fi
    else
      falhou "people list: the popup did not open a second time"
    fi
  fi
  if [[ $nome == "notes browse" ]]; then
    # "&Pesquisar" of the list's speed bar (Alt+P) opens "Pesquisar Notas"; each way of closing
    # it must close it.
    for fecho in Escape "the X of its title panel" "the window system's close request"; do
      # With no window manager the keyboard's focus does not come back to the list by itself when
      # a dialog closes: the operator's click on the list would give it back.
      xdotool windowfocus --sync "$id" 2>/dev/null
      xdotool key alt+p
      if ! filtro=$(esperar_janela "Pesquisar Notas"); then
        falhou "Pesquisar Notas did not open with Alt+P in the notes browse"
        break
      fi
      sleep 0.5
      case $fecho in
        Escape) xdotool key Escape ;;
        the\ X*) fechar_pelo_x "$filtro" ;;
        *) pedir_fechamento "$filtro" ;;
      esac
      if esperar_fechar "$filtro"; then ok "Pesquisar Notas closed with $fecho"
      else
        falhou "Pesquisar Notas stayed open after $fecho"
        pedir_fechamento "$filtro"
        xdotool key Escape
        esperar_fechar "$filtro"
      fi
      sleep 0.3
    done
  fi
  fechar_pelo_x "$id"
  esperar_fechar "$id" || falhou "$nome: its X did not close it"
  sleep 0.3
done

# ---- A sale in "Emitir Nota de Saida" (the fourth of the main window's 260-pixel buttons).
recibo=$WORK/recibo.pdf
notas_antes=$(sql "select count(*) from nota")
read -r sx sy < <(widgets "$principal" | awk '$4 == 260' | sort -k3,3n | awk 'NR == 4 { print $2 + 130, $3 + 17 }')
[[ -n ${sx:-} ]] || parar "the main window's Emitir Nota de Saida button was not found"
clicar "$sx" "$sy"
nota=$(nova_janela "$so_principal") || parar "Emitir Nota de Saida did not open"
sleep 1
ok "Emitir Nota de Saida opened (\"$(xdotool getwindowname "$nota")\")"
widgets "$nota" >"$WORK/nota-widgets.txt"

# The seeded parameters (no bar-code reader) show the code box "Código de Barras" and put the
# focus in "Descrição da Mercadoria", the box after it in the tab order.
xdotool key shift+Tab
sleep 0.3
antes=$(mapeadas)
xdotool type --delay 10 "$EAN"
sleep 0.5
# The box's list shows the product the code names: a click on its row chooses it.
if lista_codigo=$(novas_mapeadas "$antes" | head -1); then
  read -r lx ly < <(xwininfo -id "$lista_codigo" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } END { print x + 20, y + 8 }')
  clicar "$lx" "$ly"
  # The keys that follow go to the box once the choice has closed the list (while it is open
  # the list takes them).
  esperar_desmapear "$lista_codigo" || falhou "the list under Código de Barras stayed open after the click on its row"
  ok "the code typed at 10 ms a key into Código de Barras showed its list"
else
  falhou "no list under Código de Barras after the code was typed"
fi
# "Inserir": the box keeps the focus after the choice; the tab order goes on through "Descrição
# da Mercadoria", "qtd" and "Valor" to "Inserir", which Space presses.
xdotool key Tab Tab Tab Tab space
itens=$(esperar_sql "select group_concat(PRODUTO_ID) from venda_temp" 50)
if [[ $itens == 50 ]]; then ok "Inserir put the product of the typed code in the sale"
else falhou "after Inserir the sale's working rows are of the products \"$itens\" (expected 50)"; fi

# A scanner: the code and its Enter with no gap between keys, into "Código de Barras" again (an
# item inserted puts the focus in "Descrição da Mercadoria": Shift+Tab goes back to the code box).
# Enter adds the product the whole code names.
xdotool key shift+Tab
sleep 0.3
xdotool type --delay 0 "$EAN"
xdotool key --delay 0 Return
itens=$(esperar_sql "select group_concat(PRODUTO_ID order by VENDA_TEMP_ID) from venda_temp" 50,50)
if [[ $itens == 50,50 ]]; then ok "a scan at no gap between keys and its Enter added the product again"
else falhou "after the scan the sale's working rows are of the products \"$itens\" (expected 50,50)"; fi

# "Gravar": the first of the buttons along the window's bottom (children of the window itself).
fundo=$(xdotool getwindowgeometry "$nota" | awk '/Position/ { split($2, p, ","); y = p[2] } /Geometry/ { split($2, g, "x"); h = g[2] } END { print y + h }')
read -r gx gy < <(widgets "$nota" | awk -v b="$fundo" '$1 == 1 && $3 > b - 60 && $5 < 60' | sort -k2,2n |
  awk 'NR == 1 { print $2 + $4 / 2, $3 + $5 / 2 }')
[[ -n ${gx:-} ]] || parar "the Gravar button was not found"
antes=$(janelas | cut -f1)
clicar "${gx%.*}" "${gy%.*}"
# Cash sale: "Deseja calcular o troco ?" asks Yes/No; Escape is No.
if pergunta=$(nova_janela "$antes" 100 50); then
  ok "Gravar asked \"$(xdotool getwindowname "$pergunta")\"; answered No"
  xdotool key Escape
else
  falhou "Gravar asked nothing (the change question was expected)"
fi
esperar_fechar "$nota" || falhou "the note window stayed open after Gravar"
for _ in $(seq $((ESPERA * 10))); do
  [[ -s $recibo ]] && break
  sleep 0.1
done
sleep 1
extras=$(comm -13 <(echo "$so_principal") <(janelas | cut -f1))
if [[ -z $extras ]]; then ok "no message box after the sale"
else
  for w in $extras; do falhou "a window stayed open after the sale: \"$(xdotool getwindowname "$w")\""; xdotool key Escape; done
fi

venda=$(sql "select concat_ws('|', n.TIPONOTA, n.VALOR, group_concat(concat(m.ORIGEM_ID, 'x', m.QUANTIDADE, '=', m.VALOR)))
             from nota n join movimento m on m.NOTA_ID = n.NOTA_ID where n.NUM_NOTA <> '900' group by n.NOTA_ID")
if [[ $venda == "-1|49.8|50x1=24.9,50x1=24.9" ]]; then ok "the sale is stored: one note of 49,80, two items of product 50 at 24,90"
else falhou "the stored sale is \"$venda\" (expected -1|49.8|50x1=24.9,50x1=24.9); notes before: $notas_antes"; fi
estoque=$(sql "select concat_ws('|', (select qtd_estoque from estoque where PRODUTO_ID = 50),
                                    (select qtd_estoque from estoque where PRODUTO_ID = 51))")
if [[ $estoque == 38\|40 || $estoque == 38.*\|40.* ]]; then ok "the stock of the product went from 40 to 38, the other's stayed 40"
else falhou "the stocks of the two products are $estoque (expected 38|40)"; fi
if [[ $(sql "select count(*) from venda_temp") == 0 ]]; then ok "no working rows left"
else falhou "working rows left in venda_temp"; fi

recibo_mostra "$recibo" "ARROZ TIPO 1" "49,80" "the receipt" "the printer Recibos"

# ---- "Emitir Cupom Fiscal" by keyboard, as a cashier with a scanner in one hand works (the second
# of the main window's 260-pixel buttons).
read -r cx cy < <(widgets "$principal" | awk '$4 == 260' | sort -k3,3n | awk 'NR == 2 { print $2 + 130, $3 + 17 }')
[[ -n ${cx:-} ]] || parar "the main window's Emitir Cupom Fiscal button was not found"
rm -f "$recibo"
clicar "$cx" "$cy"
pdv=$(nova_janela "$so_principal") || parar "Emitir Cupom Fiscal did not open"
sleep 1
[[ $(xdotool getwindowname "$pdv") == *"Emitir Cupom Fiscal"* ]] ||
  parar "the window that opened is \"$(xdotool getwindowname "$pdv")\", not Emitir Cupom Fiscal"
ok "Emitir Cupom Fiscal opened"
widgets "$pdv" >"$WORK/pdv-widgets.txt"
# The item grid: the largest widget inside the window's panels; its viewport, where the lines are
# drawn, its largest child.
read -r gd gx gy gw gh _ < <(awk '$1 >= 2 { print $4 * $5, $0 }' "$WORK/pdv-widgets.txt" | sort -k1,1nr | head -1 | cut -d' ' -f2-)
grade=$(awk -v d="${gd:-0}" -v x="${gx:-0}" -v y="${gy:-0}" -v w="${gw:-0}" -v h="${gh:-0}" \
  '$1 == d + 1 && $2 >= x && $3 >= y && $2 + $4 <= x + w && $3 + $5 <= y + h { print $4 * $5, $6 }' "$WORK/pdv-widgets.txt" |
  sort -k1,1nr | head -1 | cut -d' ' -f2)
[[ -n $grade ]] || parar "the item grid of Emitir Cupom Fiscal was not found"
# Waits up to $ESPERA s for the grid to show $1 lines; prints how many it shows.
esperar_linhas() {
  local n fim=$((SECONDS + ESPERA))
  while :; do
    n=$(linhas_na_grade "$grade" | wc -l)
    [[ $n == "$1" ]] || ((SECONDS >= fim)) && break
    sleep 0.2
  done
  echo "$n"
}
# Every key the window was sent before has been handled: F3 opens the product search after them;
# its close request closes it with nothing chosen, and the focus is back in "Produto".
teclas_atendidas() {
  local antes busca
  antes=$(janelas | cut -f1)
  xdotool key F3
  busca=$(nova_janela "$antes") || return 1
  sleep 0.3
  pedir_fechamento "$busca"
  esperar_fechar "$busca"
}

# The seeded parameters (no bar-code reader) show the code box "Código" before "Produto" in the
# row of entry boxes along the window's top (the leftmost two boxes of the row that has most). The
# cashier puts the cursor in "Código" with a click; a scanner then sends the whole code and its
# Enter with no gap between keys. (Where the focus lands after a scan is not assumed: here each
# widget is a window of its own, and the list that dropped down under "Código" while the code was
# typed may hand the focus back to its box once it is gone.)
read -r cx cy px py < <(awk '$1 == 2 && $5 == 22 { n[$3]++; x[$3] = x[$3] " " $2 ":" $4 }
  END { for (y in n) if (n[y] > n[m]) m = y; k = split(x[m], c, " "); for (i = 1; i <= k; i++) print c[i], m }' \
  "$WORK/pdv-widgets.txt" | sort -t: -k1,1n | head -2 | awk -F'[: ]' '{ printf "%d %d ", $1 + $2 / 2, $3 + 11 }')
[[ -n ${py:-} ]] || parar "the Código and Produto boxes of Emitir Cupom Fiscal were not found"
n=
for ean in "$EAN_A" "$EAN_B"; do
  clicar "$cx" "$cy"
  xdotool type --delay 0 "$ean"
  xdotool key --delay 0 Return
  n=$(esperar_linhas $((${n:-0} + 1)))
done
if [[ $n == 2 ]]; then ok "two codes scanned into Código at no gap between keys: the grid shows two lines"
else falhou "after two codes scanned into Código the grid shows $n lines (expected 2)"; fi

# A scanner's stray Enter, twice, in the empty "Produto" box: no line added, nothing said. The
# keys sent so far handled first, then the cursor put in "Produto".
teclas_atendidas || falhou "F3 after the scans did not open and close the product search"
clicar "$px" "$py"
antes=$(janelas | cut -f1)
xdotool key Return
sleep 0.2
xdotool key Return
if ! teclas_atendidas; then
  falhou "F3 after the Enters in Produto did not open and close the product search"
  for w in $(comm -13 <(echo "$antes") <(janelas | cut -f1)); do
    falhou "a window stayed open after Enter in the empty Produto and F3: \"$(xdotool getwindowname "$w")\""
    pedir_fechamento "$w"
    esperar_fechar "$w"
  done
fi
xdotool windowfocus --sync "$pdv" 2>/dev/null
n=$(linhas_na_grade "$grade" | wc -l)
if [[ $n == 2 ]]; then ok "Enter twice in the empty Produto added nothing: still two lines"
else falhou "after Enter twice in the empty Produto the grid shows $n lines (expected 2)"; fi

# Delete on a selected line: the second line clicked (as the cashier picks it), then Delete.
read -r lx ly < <(linhas_na_grade "$grade" | sed -n 2p)
if [[ -n ${lx:-} ]]; then
  clicar "$lx" "$ly"
  xdotool key Delete
  n=$(esperar_linhas 1)
  if [[ $n == 1 ]]; then ok "Delete on the selected second line removed it: one line left"
  else falhou "after Delete on the selected second line the grid shows $n lines (expected 1)"; fi
else
  falhou "the grid has no second line to select"
fi

# F6: "Outras", the payment split, by keyboard. "Formas de pagamento" opens with the focus on
# "Adicionar valores": Enter opens "Forma de Pagamento" with the focus in "Valor" (its text
# selected: typing replaces it); Tab goes to the type list, where the first letters pick a type;
# Enter is OK. Twice; then Enter on "Continuar", where the focus is once nothing remains.
# (With no window manager the keyboard's focus does not come back to a window by itself when a
# dialog over it closes: the cashier's click on it would give it back.)
antes=$(janelas | cut -f1)
xdotool key F6
if formas=$(nova_janela "$antes"); then
  sleep 0.5
  ok "F6 opened a window (Formas de pagamento, $(tamanho "$formas" | tr ' ' x))"
  for pagamento in "6,00:Din" "4,00:Che"; do
    antes=$(janelas | cut -f1)
    xdotool key Return
    if ! forma=$(nova_janela "$antes" 100 50); then
      falhou "Enter in Formas de pagamento opened no dialog for the payment of ${pagamento%%:*}"
      break
    fi
    sleep 0.5
    xdotool type --delay 40 "${pagamento%%:*}"
    xdotool key Tab
    sleep 0.2
    xdotool type --delay 40 "${pagamento##*:}"
    xdotool key Return
    if ! esperar_fechar "$forma"; then
      falhou "Enter did not close \"$(xdotool getwindowname "$forma")\" for the payment of ${pagamento%%:*}"
      xdotool key Escape
      esperar_fechar "$forma"
      break
    fi
    xdotool windowfocus --sync "$formas" 2>/dev/null
    sleep 0.3
  done
  pagos=$(esperar_sql "select group_concat(concat(NFE_TIPOPAG_ID, '=', VALOR) order by NFE_TIPOPAG_ID) from nfe_pagamento" "1=6,2=4")
  if [[ $pagos == "1=6,2=4" ]]; then
    ok "the split typed (Enter, amount, Tab, first letters, Enter; twice): 6,00 Dinheiro (NFC-e) and 4,00 Cheque"
  else
    falhou "after the typed split the pending payments are \"$pagos\" (expected 1=6,2=4: type 1 6,00, type 2 4,00)"
  fi
  xdotool key Return
  if esperar_fechar "$formas"; then ok "Enter on Continuar closed Formas de pagamento"
  else
    falhou "Enter did not close Formas de pagamento (Continuar)"
    pedir_fechamento "$formas"
    esperar_fechar "$formas"
  fi
else
  falhou "F6 opened no window (Formas de pagamento)"
fi
xdotool windowfocus --sync "$pdv" 2>/dev/null
sleep 0.3

# F9 with the seeded parameters (the receipt printer's name empty: the system's default printer,
# CORVANEX_DEFAULT_PRINTER, mapped to a PDF file): the sale recorded, sent to the authority and
# authorised, its receipt printed, no message box, and the next sale ready.
antes=$(janelas | cut -f1)
xdotool key F9
emitida=$(esperar_sql "select count(*) from nfe_dados where EMITIDA = 'S'" 1)
for _ in $(seq $((ESPERA * 10))); do
  [[ -s $recibo ]] && break
  sleep 0.1
done
sleep 1
nfce=$(sql "select concat_ws('|', MODELO, EMITIDA, VALOR_NF, length(CHAVENFE), length(PROTOCOLO)) from nfe_dados")
if [[ $emitida == 1 && $nfce == "65|S|10|44|15" ]]; then
  ok "F9 recorded the sale and the authority authorised its NFC-e (model 65, 10,00, key and protocol)"
else
  falhou "after F9 the sale's rows are \"$nfce\" (expected 65|S|10|44|15)"
fi
id=$(sql "select NFE_DADOS_ID from nfe_dados")
itens=$(sql "select group_concat(concat(NFE_PRODUTO_ID, 'x', QUANT_COM, '=', VALOR_UNIT_COM)) from nfe_produto_nota where NFE_DADOS_ID = '${id:-0}'")
if [[ $itens =~ ^52x1(\.0*)?=10(\.0*)?$ ]]; then ok "the sale's one item is the first product scanned, 1 at 10,00"
else falhou "the sale's items are \"$itens\" (expected 52x1=10: the first product, the second deleted)"; fi
pagos=$(sql "select group_concat(concat(NFE_TIPOPAG_ID, '=', VALOR) order by NFE_TIPOPAG_ID) from nfe_pagamento where NFE_DADOS_ID = '${id:-0}'")
resto=$(sql "select count(*) from nfe_pagamento where NFE_DADOS_ID <> '${id:-0}'")
if [[ $pagos == "1=6,2=4" && $resto == 0 ]]; then ok "the sale carries the two payments of the split (two nfe_pagamento rows)"
else falhou "the sale's payments are \"$pagos\", $resto other rows (expected 1=6,2=4 and none other)"; fi
recibo_mostra "$recibo" "CANETA" "10,00" "the NFC-e receipt" "the default printer Recibos"
extras=$(comm -13 <(echo "$antes") <(janelas | cut -f1))
if [[ -z $extras ]]; then ok "no message box after F9"
else
  for w in $extras; do falhou "a window opened at F9: \"$(xdotool getwindowname "$w")\""; xdotool key Escape; esperar_fechar "$w"; done
fi
if fechada "$pdv"; then parar "Emitir Cupom Fiscal closed after F9"; fi
n=$(esperar_linhas 0)
if [[ $n == 0 ]]; then ok "after F9 the next sale is ready with an empty grid"
else falhou "after F9 the grid shows $n lines (expected the next, empty sale)"; fi

# A sale with an item, and the window's close: the question, "Não" (the default: Enter) keeps
# the window and the sale; "Sim" ("s") closes it, recording nothing. The next customer's scan comes
# right after F9, without a click or a key to reach the code box: the till has put the cursor there.
xdotool windowfocus --sync "$pdv" 2>/dev/null
xdotool type --delay 0 "$EAN_B"
xdotool key --delay 0 Return
n=$(esperar_linhas 1)
if [[ $n == 1 ]]; then ok "the code scanned right after F9 started the next sale"
else falhou "the code scanned for the next sale gave $n lines (expected 1)"; fi
for resposta in Não Sim; do
  antes=$(janelas | cut -f1)
  if [[ $resposta == Não ]]; then fechar_pelo_x "$pdv"; como="the X of its title panel"
  else pedir_fechamento "$pdv"; como="the window system's close request"; fi
  if ! pergunta=$(nova_janela "$antes" 100 50); then
    falhou "closing the sale with an item by $como asked nothing"
    break
  fi
  sleep 0.5
  ok "$como on a sale with an item asked first (a question box, $(tamanho "$pergunta" | tr ' ' x))"
  if [[ $resposta == Não ]]; then
    xdotool key Return
    esperar_fechar "$pergunta" || falhou "Enter did not answer the question"
    sleep 1
    n=$(linhas_na_grade "$grade" | wc -l)
    if ! fechada "$pdv" && [[ $n == 1 ]]; then ok "\"Não\" (the default) kept the window and its sale of one line"
    else falhou "after \"Não\" the window is $(fechada "$pdv" && echo closed || echo open) with $n lines"; fi
    xdotool windowfocus --sync "$pdv" 2>/dev/null
    sleep 0.3
  else
    xdotool key s
    if esperar_fechar "$pdv"; then ok "\"Sim\" closed Emitir Cupom Fiscal"
    else falhou "\"Sim\" did not close Emitir Cupom Fiscal"; fi
  fi
done
vendas=$(sql "select concat_ws('|', (select count(*) from nfe_dados), (select count(*) from nfe_pagamento where NFE_DADOS_ID <> '${id:-0}'))")
if [[ $vendas == "1|0" ]]; then ok "the discarded sale recorded nothing"
else falhou "after the discarded sale: nfe_dados rows|other payments = $vendas (expected 1|0)"; fi
xdotool windowfocus --sync "$principal" 2>/dev/null

backup_e_janelas "without a window manager" x
xdotool windowfocus --sync "$principal" 2>/dev/null

# "Sair" (the last of the speed bar) ends the program.
read -r x y <<<"${BARRA[-1]}"
clicar "$x" "$y"
for _ in $(seq $((ESPERA * 5))); do
  kill -0 "$APP" 2>/dev/null || break
  sleep 0.2
done
if kill -0 "$APP" 2>/dev/null; then falhou "the program did not end with Sair"
else
  wait "$APP"
  rc=$?
  if [[ $rc == 0 ]]; then ok "Sair ended the program"; else falhou "the program ended with status $rc"; fi
fi

((falhas == 0)) && echo "all checks passed" || echo "$falhas check(s) failed"
((falhas == 0))
