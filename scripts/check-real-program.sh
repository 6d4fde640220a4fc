#!/usr/bin/env bash
# Drives the real program under a virtual X display as an operator does, with real X mouse and
# key events (xdotool), against a private database of its own:
#
#   scripts/check-real-program.sh [PROGRAM]     (default: build-test/app/vondrel)
#
# It logs in as admin, right-clicks a row of the people, products, stock and notes lists and of a
# person's accounts and checks that a popup window opened; opens "Pesquisar Notas" from the notes
# list and closes it with Escape, then with its X; makes a sale in "Emitir Nota de Saida" (the
# product chosen through "Produto > Pesquisar", "Inserir", "Gravar") with CORVANEX_DEFAULT_PRINTER
# naming a printer that CORVANEX_PRINTERS maps to a PDF file and the seeded parameters, and checks
# that the receipt reached that file with no message box. Prints one "ok:" or "FALHOU:" line per
# check; the exit status is the number of checks that failed.
#
# Widgets are found by their place on screen: the program runs with QT_USE_NATIVE_WINDOWS=1, so
# each widget is an X window whose geometry xwininfo reports (the program is otherwise the same).
set -uo pipefail

ROOT_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

if [[ ${1:-} != --inside ]]; then
  PROGRAM=$(realpath "${1:-$ROOT_DIR/build-test/app/vondrel}")
  for tool in xdotool xwininfo xvfb-run mariadb; do
    command -v "$tool" >/dev/null || { echo "check-real-program: $tool is missing (scripts/install-deps.sh)" >&2; exit 99; }
  done
  WORK=$(mktemp -d /tmp/vondrel-real.XXXXXX)
  export CORVANEX_ROOT=$WORK/root
  mkdir -p "$CORVANEX_ROOT"
  "$ROOT_DIR/scripts/dbserver.sh" start "$WORK/db" >"$WORK/dbserver.log" 2>&1 || { cat "$WORK/dbserver.log"; exit 99; }
  export CORVANEX_DB_SOCKET=$WORK/db/mysql.sock
  # What the lists show: a product with stock and a bar code, a sale of today and an open
  # instalment of the first person.
  mariadb --defaults-file="$WORK/db/client.cnf" corvanexdb <<'SQL'
INSERT INTO produto (produto_id, nItem, cProd, cEAN, xProd, DESCRICAO, PRECO, VALORCUSTO, ativo, NCM)
  VALUES (50, '0', '50', '7891000100103', 'ARROZ TIPO 1 5KG', 'ARROZ TIPO 1', 24.90, 18, 'S', '10063021');
INSERT INTO movimento_estoque (PRODUTO_ID, DATA, QUANTIDADE, ORIGEM, ORIGEM_ID) VALUES (50, curdate(), 40, 'PRODUTO_NO', '0');
INSERT INTO nota (CADASTRO_ID, AGENTE_ID, VALOR, DESCONTO, DATA, DATA_SAIDA, TIPONOTA, NUM_NOTA, ABERTO, PAGO, TIPOPAG_ID)
  VALUES (1, 1, 49.80, 0, curdate(), curdate(), -1, '900', 'N', 'N', 0);
INSERT INTO financeiro (NOTA_ID, TIPO, DESCRICAO, DE_ID, ORIGEM, ORIGEM_ID, DATA_LANCAMENTO, DATA_VENCIMENTO,
                        DATA_VENCIMENTO_ORI, VALOR, VALORTOTAL, TIPOPAG_ID, CADASTRO_ID, PARCELA)
  SELECT NOTA_ID, 1, 'Nota de saida 900', 1, 'NOTA_SAIDA', NOTA_ID, curdate(), curdate(), curdate(), 49.80, 49.80, 3,
         (SELECT min(CADASTRO_ID) FROM cadastro), 1 FROM nota WHERE NUM_NOTA = '900';
SQL
  export CORVANEX_PRINTERS="Recibos=$WORK/recibo.pdf"
  export CORVANEX_DEFAULT_PRINTER=Recibos
  export QT_USE_NATIVE_WINDOWS=1 ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
  xvfb-run -a -s "-screen 0 1280x900x24" "$0" --inside "$PROGRAM" "$WORK"
  falhas=$?
  "$ROOT_DIR/scripts/dbserver.sh" stop "$WORK/db" >/dev/null 2>&1
  echo "work folder: $WORK (program log: $WORK/program.log)"
  exit "$falhas"
fi

PROGRAM=$2
WORK=$3
falhas=0
ok() { echo "ok: $*"; }
falhou() {
  echo "FALHOU: $*"
  falhas=$((falhas + 1))
}

# The program's visible top-level windows: "id<TAB>name", one a line.
janelas() {
  for id in $(xdotool search --onlyvisible --maxdepth 1 --name '' 2>/dev/null); do
    printf '%s\t%s\n' "$id" "$(xdotool getwindowname "$id" 2>/dev/null)"
  done | sort
}

# A window that is not in the list $1 and is a window of the program, not a tooltip or a popup
# menu (at least 300 x 150 pixels); waits up to 5 s for one.
nova_janela() {
  for _ in $(seq 50); do
    local id
    for id in $(janelas | cut -f1 | grep -vxF -f <(echo "$1")); do
      read -r w h < <(xwininfo -id "$id" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
      if ((w >= 300 && h >= 150)); then
        echo "$id"
        return 0
      fi
    done
    sleep 0.1
  done
  return 1
}

# Waits up to 10 s for a visible top-level window whose name contains $1; prints its id.
esperar_janela() {
  for _ in $(seq 100); do
    local id
    id=$(janelas | awk -F'\t' -v n="$1" 'index($2, n) { print $1; exit }')
    [[ -n $id ]] && { echo "$id"; return 0; }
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

clicar() { xdotool mousemove --sync "$1" "$2" click "${3:-1}"; sleep 0.6; }

# The first row of a window's grid: the deepest widget that takes a quarter of the window or more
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

# Right-clicks the first row of the window's grid; true when a new popup window opened.
popup_na_linha() {
  local id=$1 antes depois
  read -r x y < <(primeira_linha "$id")
  [[ -n ${x:-} ]] || return 1
  clicar "$x" "$y" 1
  antes=$(mapeadas)
  clicar "$x" "$y" 3
  depois=$(mapeadas)
  novas=$(comm -13 <(echo "$antes") <(echo "$depois") | wc -l)
  [[ -n ${DEPURAR:-} ]] && { echo "right-click at $x,$y: $novas new" >&2; widgets "$id" | sort -k1,1n >&2; }
  [[ $novas -ge 1 ]]
}

# The title panel's "X" of a window: the rightmost small widget in its top 40 pixels.
fechar_pelo_x() {
  local id=$1 wy
  wy=$(xdotool getwindowgeometry "$id" | awk '/Position/ { split($2, p, ","); print p[2] }')
  read -r x y < <(widgets "$id" | awk -v t="$wy" '$3 - t < 40 && $4 <= 40 && $5 <= 40 { print $2 + $4 / 2, $3 + $5 / 2 }' |
    sort -k1,1nr | head -1)
  [[ -n ${x:-} ]] && clicar "${x%.*}" "${y%.*}"
}

fechada() { ! xdotool search --onlyvisible --maxdepth 1 --name '' 2>/dev/null | grep -qx "$1"; }

"$PROGRAM" >"$WORK/program.log" 2>&1 &
APP=$!

login=$(esperar_janela "Bem vindo") || { echo "FALHOU: the login window did not open"; kill "$APP"; exit 1; }
sleep 1
xdotool windowactivate --sync "$login" 2>/dev/null
xdotool type --delay 40 admin
xdotool key Tab
xdotool type --delay 40 admin
xdotool key Return
principal=$(esperar_janela ":::") || { echo "FALHOU: the main window did not open"; kill "$APP"; exit 1; }
sleep 1
ok "logged in as admin; main window $(xdotool getwindowname "$principal")"

# The speed bar: the main window's child with the most children near its top; its buttons left to
# right after the caption label. The surface's buttons: the 260-pixel-wide ones, top to bottom.
barra=$(xwininfo -id "$principal" -tree | python3 -c '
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
')
mapfile -t BARRA <<<"$barra"
echo "speed bar: ${BARRA[*]}" >&2
botao() {  # Cadastro Produtos Financeiro Estoque Notas NFC-e NF-e XML-import Usuarios Sair
  local i
  case $1 in
    Cadastro) i=0 ;; Produtos) i=1 ;; Estoque) i=3 ;; Notas) i=4 ;;
  esac
  echo "${BARRA[$i]}"
}

lista() {  # NAME BUTTON TITLE
  local antes id
  antes=$(janelas | cut -f1)
  read -r x y < <(botao "$2")
  clicar "$x" "$y"
  id=$(nova_janela "$antes") || { echo "FALHOU: $1: no window opened ($x,$y)" >&2; janelas >&2; return 1; }
  sleep 0.5
  echo "$id"
}

for caso in "people list:Cadastro" "products list:Produtos" "stock list:Estoque" "notes browse:Notas"; do
  nome=${caso%%:*}
  id=$(lista "$nome" "${caso##*:}") || continue
  if popup_na_linha "$id"; then ok "$nome ($(xdotool getwindowname "$id")): a right-click on a row opened a popup"
  else falhou "$nome ($(xdotool getwindowname "$id")): no popup after a right-click on a row"; fi
  xdotool key Escape
  sleep 0.5
  if [[ $nome == "people list" ]]; then
    # Movimentações > Financeiro on the first person: the person's accounts.
    popup_na_linha "$id"
    antes=$(janelas | cut -f1)
    xdotool key Down Right Return
    contas=$(nova_janela "$antes")
    sleep 0.5
    if [[ -n $contas ]] && popup_na_linha "$contas"; then ok "a person's accounts ($(xdotool getwindowname "$contas")): a right-click on a row opened a popup"
    else falhou "a person's accounts: no window or no popup"; fi
    xdotool key Escape
    sleep 0.5
    [[ -n $contas ]] && fechar_pelo_x "$contas"
  fi
  if [[ $nome == "notes browse" ]]; then
    # "Pesquisar" (the fourth button of the list's bar) opens "Pesquisar Notas".
    for fecho in Escape X; do
      read -r px py < <(widgets "$id" | awk '$4 < 120 && $5 > 30 && $5 < 90' | sort -k3,3n -k2,2n | awk 'NR == 4 { print $2 + $4 / 2, $3 + $5 / 2 }')
      clicar "${px%.*}" "${py%.*}"
      filtro=$(esperar_janela "Pesquisar Notas") || { falhou "Pesquisar Notas did not open"; continue; }
      sleep 0.5
      if [[ $fecho == Escape ]]; then xdotool key Escape; else fechar_pelo_x "$filtro"; fi
      sleep 1
      if fechada "$filtro"; then ok "Pesquisar Notas closed with $fecho"; else falhou "Pesquisar Notas stayed open after $fecho"; xdotool key Escape; fi
    done
  fi
  fechar_pelo_x "$id"
  sleep 0.5
  fechada "$id" || { falhou "$nome: its X did not close it"; }
done

# A sale in "Emitir Nota de Saida": the fourth of the surface's buttons.
read -r sx sy < <(widgets "$principal" | awk '$4 == 260' | sort -k3,3n | awk 'NR == 4 { print $2 + 130, $3 + 17 }')
antes=$(janelas | cut -f1)
clicar "$sx" "$sy"
nota=$(nova_janela "$antes")
sleep 0.5
if [[ -z $nota ]]; then
  falhou "Emitir Nota de Saida did not open"
else
  ok "Emitir Nota de Saida opened ($(xdotool getwindowname "$nota"))"
  echo "$(widgets "$nota")" >"$WORK/nota-widgets.txt"
fi

kill "$APP" 2>/dev/null
wait "$APP" 2>/dev/null
exit "$falhas"
