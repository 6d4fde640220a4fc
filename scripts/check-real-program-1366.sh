# shellcheck shell=bash
# Part of scripts/check-real-program.sh: its pass at 1366x768 under a window manager, sourced by it
# with its helpers defined. The program runs with the accessibility bus on: a widget is found by
# its role and its name as an assistive tool finds it (scripts/leitor_de_tela.py, relative to its
# window, whose place the X server gives), and what it shows is read from the screen's pixels
# (ink where its text is, and its text read by OCR). Clicks and keys are X events (xdotool).
#
#   - NFC-e → Ajustes → WebService: "Produção" and "Homologação" drawn, with room for their text,
#     and read from the screen; "Produção" chosen as the settings file says, "Homologação" clicked
#     and "Gravar": the settings file holds Ambiente=1;
#   - the "SSLLib" list of the same window, and the "Nivel" list of a new user in "Usuários",
#     open at their boxes;
#   - a cashier (level 3): the footer's "Alterar minha senha" enabled, drawn and read, and its
#     dialog opens with "Senha atual", "Nova Senha" and "Confirma Nova Senha :".

# shellcheck disable=SC2154  # principal: the main window, set by entrar_sob_gerenciador
tela() { "$PY_TELA" "$ROOT_DIR/scripts/leitor_de_tela.py" "$@"; }
# The objects of the window $1 as the bus lists them (for a failure's report).
arvore_de() {
  local w h
  read -r w h < <(tamanho "$1")
  tela arvore "$w" "$h"
}

# The object of role $2 named $3 in the window $1: "x y w h states", x and y absolute (the window's
# place from the X server plus the object's place in it from the bus); waits up to ${4:-$ESPERA} s.
# With $5 "rotulado", the object of role $2 that the label $3 names.
objeto() {
  local id=$1 wx wy ww wh r x y w h e fim=$((SECONDS + ${4:-$ESPERA}))
  read -r wx wy ww wh < <(onde "$id")
  while :; do
    r=$(tela "${5:-achar}" "$ww" "$wh" "$2" "$3" 2>/dev/null | head -1)
    if [[ -n $r ]]; then
      read -r x y w h e <<<"$r"
      echo "$((wx + x)) $((wy + y)) $w $h $e"
      return 0
    fi
    ((SECONDS < fim)) || return 1
    sleep 0.5
  done
}

# The object of role $2 named $3 in the window $1, brought into the window's view: while its lower
# half is below the window's bottom, the wheel turns over the window's scroll bar (as an operator
# scrolls a page taller than the screen holds). Prints it as objeto does.
a_vista() {
  local id=$1 o x y w h wy wh barra
  read -r _ wy _ wh < <(onde "$id")
  for _ in 1 2 3 4 5 6; do
    o=$(objeto "$id" "$2" "$3" 10) || return 1
    read -r x y w h _ <<<"$o"
    ((y + h <= wy + wh)) && { echo "$o"; return 0; }
    barra=$(objeto "$id" "scroll bar" "" 1) || { echo "$o"; return 0; }
    read -r x y w h _ <<<"$barra"
    xdotool mousemove $((x + w / 2)) $((y + h / 2)) click --repeat 5 5
    sleep 0.5
  done
  echo "$o"
}

# Clicks the middle of "x y w h …".
clicar_em() {
  local x y w h
  read -r x y w h _ <<<"$1"
  clicar $((x + w / 2)) $((y + h / 2))
}

# Letters only, lower case, no accents: what an OCR reading is compared by.
letras() { iconv -f UTF-8 -t ASCII//TRANSLIT <<<"$1" 2>/dev/null | tr -cd '[:alpha:]' | tr '[:upper:]' '[:lower:]'; }

# The object "x y w h states" ($2) named $1 is on the screen: the bus says it is showing, it has
# room (at least 12 pixels high and as wide as its text needs), ink is drawn in it and its text is
# read there. $3 names where, in the report.
na_tela() {
  local nome=$1 x y w h e tinta_c tinta_l lido
  read -r x y w h e <<<"$2"
  tinta_c=0 tinta_l=0
  ((w > 0 && h > 0)) && read -r tinta_c tinta_l < <(tela tinta "$x" "$y" "$w" "$h")
  lido=$( ((w > 0 && h > 0)) && tela ler "$x" "$y" "$w" "$h")
  if [[ $e == *showing* && $h -ge 12 && $tinta_c -ge $((${#nome} * 3)) && $tinta_l -ge 6 &&
    $(letras "$lido") == *"$(letras "$nome")"* ]]; then
    ok "$3: \"$nome\" drawn at $x,$y ${w}x$h ($tinta_c columns of ink) and read from the screen as \"$lido\""
  else
    falhou "$3: \"$nome\" is not drawn readably: at $x,$y ${w}x$h, states $e, $tinta_c columns and $tinta_l rows of ink, read as \"$lido\""
    return 1
  fi
}

# The settings file's value of key $1 (the first such line).
no_ini() { awk -F= -v k="$1" '$1 == k { print $2; exit }' "$CORVANEX_ROOT/vondrel.ini"; }

LOG=$WORK/program-1366.log
read -r lt at < <(xwininfo -root | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
[[ "$lt"x"$at" == 1366x768 ]] || parar "the screen is ${lt}x$at, not 1366x768"
# The settings file says "Produção": the choice made in the window is the one the file then holds.
sed -i 's/^Ambiente=.*/Ambiente=0/' "$CORVANEX_ROOT/vondrel.ini"
entrar_sob_gerenciador admin admin "$LOG"
ok "logged in as admin at 1366x768 under a window manager, the accessibility bus on"
so_principal=$(janelas | cut -f1)

# ---- NFC-e (the speed bar's sixth button) → Ajustes → WebService.
read -r x y < <(botoes_da_barra "$principal" | sed -n 6p)
[[ -n ${y:-} ]] || parar "the main window's speed bar was not found"
clicar "$x" "$y"
nfce=$(nova_janela "$so_principal") || parar "the NFC-e list did not open from the speed bar"
sleep 1
if ajustes=$(objeto "$nfce" "push button" "Ajustes"); then
  antes=$(janelas | cut -f1)
  clicar_em "$ajustes"
  config=$(nova_janela "$antes") || parar "Ajustes of the NFC-e list opened no window"
  sleep 1
  ok "NFC-e → Ajustes opened \"$(xdotool getwindowname "$config")\" ($(tamanho "$config" | tr ' ' x))"
else
  parar "the NFC-e list has no \"Ajustes\" button on the accessibility bus"
fi

# The "SSLLib" list, on the page "Certificado" (the window opens on it), at its box.
if pagina=$(objeto "$config" "page tab" "Certificado" 10); then
  clicar_em "$pagina"
fi
if caixa=$(objeto "$config" "combo box" "SSLLib" 10 rotulado); then
  read -r x y w h _ <<<"$caixa"
  checar_lista "the SSLLib list of the fiscal settings" "$x $y $w $h"
else
  falhou "the fiscal settings window has no \"SSLLib\" box on the accessibility bus"
  arvore_de "$config" | grep -iE 'combo|SSL' | head -20
fi

# The page "WebService": both environments drawn and read, the file's choice shown, the other chosen.
if pagina=$(objeto "$config" "page tab" "WebService" 10); then
  clicar_em "$pagina"
  sleep 0.5
  ok "the page WebService chosen by a click on its tab"
else
  falhou "the fiscal settings window has no \"WebService\" tab on the accessibility bus"
fi
vistos=0
for amb in Produção Homologação; do
  if botao=$(objeto "$config" "radio button" "$amb" 10); then
    na_tela "$amb" "$botao" "WebService at 1366x768" && vistos=$((vistos + 1))
  else
    falhou "the page WebService has no \"$amb\" button on the accessibility bus"
    arvore_de "$config" | grep -iE 'radio|Ambiente' | head -20
  fi
done
if producao=$(objeto "$config" "radio button" "Produção" 1) && [[ $producao == *checked* ]]; then
  ok "\"Produção\" is chosen, as the settings file says (Ambiente=0)"
else
  falhou "\"Produção\" is not shown chosen for the file's Ambiente=0 (states: ${producao:-none})"
fi
if homologacao=$(objeto "$config" "radio button" "Homologação" 1); then
  clicar_em "$homologacao"
  homologacao=$(objeto "$config" "radio button" "Homologação" 1)
  if [[ $homologacao == *checked* ]]; then ok "a click on \"Homologação\" chose it"
  else falhou "a click on \"Homologação\" did not choose it (states: $homologacao)"; fi
fi
if gravar=$(a_vista "$config" "push button" "Gravar"); then
  antes=$(janelas | cut -f1)
  clicar_em "$gravar"
  for _ in $(seq $((ESPERA * 5))); do
    [[ $(no_ini Ambiente) == 1 ]] && break
    sleep 0.2
  done
  if [[ $(no_ini Ambiente) == 1 ]]; then ok "\"Gravar\" wrote the choice: the settings file holds Ambiente=1 (homologation)"
  else falhou "after \"Gravar\" the settings file holds Ambiente=$(no_ini Ambiente) (expected 1)"; fi
  sleep 0.5
  for w in $(comm -13 <(echo "$antes") <(janelas | cut -f1)); do
    echo "note: after Gravar a message came up ($(arvore_de "$w" | awk -F'"' '$1 ~ /label/ && $2 != "" { printf "%s ", $2 }')); Enter answers it"
    xdotool windowactivate --sync "$w" 2>/dev/null
    xdotool key Return
    esperar_fechar "$w"
  done
else
  falhou "the fiscal settings window has no \"Gravar\" button on the accessibility bus"
fi
if ! fechada "$config"; then
  pedir_fechamento "$config"
  esperar_fechar "$config" || falhou "the fiscal settings window did not close on the window system's close request"
fi
pedir_fechamento "$nfce"
esperar_fechar "$nfce" || falhou "the NFC-e list did not close on the window system's close request"

# ---- "Usuários" (the speed bar's ninth button): a new user's "Nivel" list at its box.
read -r x y < <(botoes_da_barra "$principal" | sed -n 9p)
clicar "$x" "$y"
if usuarios=$(nova_janela "$so_principal"); then
  sleep 1
  if novo=$(objeto "$usuarios" "push button" "Novo" 10); then
    antes=$(janelas | cut -f1)
    clicar_em "$novo"
    if editor=$(nova_janela "$antes" 200 100); then
      sleep 1
      if caixa=$(objeto "$editor" "combo box" "Nivel" 10 rotulado); then
        read -r x y w h _ <<<"$caixa"
        checar_lista "the Nivel list of a new user" "$x $y $w $h"
      else
        falhou "the user's editor has no \"Nivel\" box on the accessibility bus"
        arvore_de "$editor" | head -40
      fi
      antes=$(janelas | cut -f1)
      pedir_fechamento "$editor"
      sleep 1
      for w in $(comm -13 <(echo "$antes") <(janelas | cut -f1)); do
        xdotool windowactivate --sync "$w" 2>/dev/null
        xdotool key Escape
        esperar_fechar "$w"
      done
      esperar_fechar "$editor" || falhou "the user's editor did not close"
    else
      falhou "\"Novo\" in Usuários opened no editor"
    fi
  else
    falhou "the Usuários list has no \"Novo\" button on the accessibility bus"
    arvore_de "$usuarios" | grep -i button | head -20
  fi
  pedir_fechamento "$usuarios"
  esperar_fechar "$usuarios"
else
  falhou "Usuários did not open from the speed bar"
fi

# ---- A cashier (level 3) with her own account: the program opened again and logged in as her.
encerrar
sql "CALL vondrel_criar_usuario('Caixa Tres', 'caixa3', concat('*', upper(sha1(unhex(sha1('Caixa-3'))))), 3, 'S', @id)" ||
  parar "the level-3 user could not be made"
entrar_sob_gerenciador caixa3 Caixa-3 "$WORK/program-1366-caixa.log"
ok "logged in as a cashier (level 3) at 1366x768"
so_principal=$(janelas | cut -f1)
if senha=$(objeto "$principal" "push button" "Alterar minha senha" 10); then
  if [[ $senha == *enabled* ]]; then ok "the cashier's footer has \"Alterar minha senha\" enabled (the accessibility bus)"
  else falhou "the cashier's \"Alterar minha senha\" is not enabled (states: $senha)"; fi
  na_tela "Alterar minha senha" "$senha" "the cashier's footer"
  antes=$(janelas | cut -f1)
  clicar_em "$senha"
  if dialogo=$(nova_janela "$antes" 200 100); then
    sleep 1
    ok "a cashier's click on \"Alterar minha senha\" opened \"$(xdotool getwindowname "$dialogo")\" ($(tamanho "$dialogo" | tr ' ' x))"
    for rotulo in "Senha atual" "Nova Senha" "Confirma Nova Senha :"; do
      if r=$(objeto "$dialogo" "label" "$rotulo" 5) && [[ $r == *showing* ]]; then
        if caixa=$(objeto "$dialogo" "password text" "$rotulo" 1 rotulado) || caixa=$(objeto "$dialogo" "text" "$rotulo" 1 rotulado); then
          ok "the dialog shows \"$rotulo\" with its box"
        else
          falhou "the dialog's \"$rotulo\" has no box beside it"
        fi
      else
        falhou "the dialog \"Alterar minha senha\" shows no \"$rotulo\""
        arvore_de "$dialogo" | head -30
      fi
    done
    pedir_fechamento "$dialogo"
    esperar_fechar "$dialogo" || falhou "the dialog \"Alterar minha senha\" did not close on the window system's close request"
  else
    falhou "a cashier's click on \"Alterar minha senha\" opened no dialog"
  fi
else
  falhou "the cashier's main window has no \"Alterar minha senha\" button on the accessibility bus"
  arvore_de "$principal" | grep -i "button" | head -30
fi

((falhas == 0)) && echo "all checks at 1366x768 passed" || echo "$falhas check(s) at 1366x768 failed"
((falhas == 0))
