#!/usr/bin/env bash
# The guards of what belongs to an authorised or cancelled note, written from one table.
#
#   scripts/guardas_nota.sh                     print the guards' SQL
#   scripts/guardas_nota.sh --escrever FILE...  put it between the markers of each FILE
#   scripts/guardas_nota.sh --conferir FILE...  exit 1 naming each FILE whose text between the
#                                               markers is not what the table gives
#
# MariaDB cannot make a trigger from a routine (CREATE TRIGGER is not a statement a prepared or
# immediate statement may run), so the guards are plain SQL written here: db/schema.sql and the
# migration that brought them in hold the text this script prints, between the lines
# BEGIN_MARKER and END_MARKER below, and a test (ctest -L database) checks that they do. To guard
# another table, or change a rule: change the table below, run --escrever on db/schema.sql and on
# a new migration that holds the markers, and add the migration's row to schema_versao.
#
# Each guarded table is one line: its name; how a row names its note (an SQL expression over the
# row, written @, that gives the note's NFE_DADOS_ID or NULL); the columns an UPDATE may not change
# (* for every one: any UPDATE of such a row is refused; a column written ~NAME is text, compared
# byte for byte); the server's refusal. A row is guarded when its note is authorised ('S') or
# cancelled ('C'): before an UPDATE the note of the row as it was and the note of the row as it
# would be are looked up (a row moved onto or away from such a note is refused too), before a
# DELETE the note of the row as it is. New rows always go in. The server's administrators
# (vondrel_nivel_chamador() = 0: restores and repairs by scripts/dbserver.sh) pass, as in every
# guard; the caller's level is looked up only for a guarded row.
#
# The origins (app/origem_lancamento.h): a till's receivable 'NFSE' and its reversal 'NFSE_CANC'
# name the note row by ORIGEM_ID; an item's stock movement 'NFE_PRODUT' and its reversal 'CANC_NFE'
# name the item row by ORIGEM_ID, in decimal text.
set -euo pipefail

readonly BEGIN_MARKER='-- BEGIN: the note guards of scripts/guardas_nota.sh (edit its table, not this text)'
readonly END_MARKER='-- END: the note guards of scripts/guardas_nota.sh'

readonly FILHAS='Nota autorizada: os itens, pagamentos, frete e cobrança não podem ser alterados nem excluídos.'
readonly LANCAMENTOS='Nota autorizada: o valor, os vencimentos e a origem dos lançamentos não podem ser alterados nem excluídos.'
readonly MOVIMENTOS='Nota autorizada: os movimentos de estoque não podem ser alterados nem excluídos.'

# The receivable's columns that say what the note is owed, when and by whom, and where it comes
# from: its key, the note, its direction (receivable or payable), the person, the origin, the due
# dates, the amount due and the instalment. The payment's columns (DATA_PAGAMENTO, VALORPAGO,
# VALORDADO, VALORJUROS, VALORMULTA, VALORDESCONTO, CONTA_ID, TIPOPAG_ID) stay free: receiving an
# instalment changes no note.
readonly COLUNAS_LANCAMENTO='FINANCEIRO_ID NOTA_ID TIPO DE_ID ~DE CADASTRO_ID ~ORIGEM ORIGEM_ID DATA_VENCIMENTO DATA_VENCIMENTO_ORI VALOR PARCELA'

readonly GUARDAS=(
  "nfe_produto_nota|@.NFE_DADOS_ID|*|$FILHAS"
  "nfe_pagamento|@.NFE_DADOS_ID|*|$FILHAS"
  "nfe_frete|@.NFE_DADOS_ID|*|$FILHAS"
  "nfe_fatura|@.NFE_DADOS_ID|*|$FILHAS"
  "nfe_duplicata|(SELECT f.NFE_DADOS_ID FROM nfe_fatura f WHERE f.NFE_FATURA_ID = @.NFE_FATURA_ID)|*|$FILHAS"
  "financeiro|IF(@.ORIGEM IN ('NFSE', 'NFSE_CANC'), @.ORIGEM_ID, NULL)|$COLUNAS_LANCAMENTO|$LANCAMENTOS"
  "movimento_estoque|(SELECT i.NFE_DADOS_ID FROM nfe_produto_nota i WHERE i.NFE_PRODUTO_NOTA_ID = IF(@.ORIGEM IN ('NFE_PRODUT', 'CANC_NFE') AND @.ORIGEM_ID REGEXP '^[0-9]{1,10}\$', CAST(@.ORIGEM_ID AS UNSIGNED), NULL))|*|$MOVIMENTOS"
)

# The note expression of a row: @ replaced by OLD or NEW.
nota_de() {
  local expressao=$1 linha=$2
  printf '%s' "${expressao//@/$linha}"
}

# "NOT (NEW.A <=> OLD.A AND …) AND", three columns a line, for the columns given; nothing for *.
mudou() {
  local colunas=$1 coluna texto="" n=0
  [[ $colunas == '*' ]] && return 0
  texto='NOT ('
  for coluna in $colunas; do
    if ((n > 0)); then
      if ((n % 3 == 0)); then texto+=$' AND\n      '; else texto+=' AND '; fi
    fi
    n=$((n + 1))
    if [[ $coluna == '~'* ]]; then
      coluna=${coluna#\~}
      texto+="BINARY NEW.$coluna <=> BINARY OLD.$coluna"
    else
      texto+="NEW.$coluna <=> OLD.$coluna"
    fi
  done
  printf '%s) AND\n     ' "$texto"
}

gatilho() {
  local tabela=$1 evento=$2 condicao=$3 texto=$4
  local sufixo=bu
  [[ $evento == DELETE ]] && sufixo=bd
  cat <<SQL
CREATE OR REPLACE TRIGGER ${tabela}_guarda_$sufixo BEFORE $evento ON $tabela FOR EACH ROW
BEGIN
  IF $condicao THEN
    IF vondrel_nivel_chamador() <> 0 THEN
      SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = '$texto';
    END IF;
  END IF;
END //

SQL
}

guardas() {
  local linha tabela nota colunas texto
  printf '%s\n' "$BEGIN_MARKER"
  cat <<'SQL'
-- What belongs to an authorised ('S') or cancelled ('C') note (its items, payments, freight,
-- invoice and instalments; its receivables and their reversal; its items' stock movements and
-- their reversal) is neither changed nor deleted, nor moved to or from such a note; new rows may
-- still be added: the cancellation gives stock and money back with rows of its own. A receivable
-- keeps its payment's columns free. The server's administrators pass.

SQL
  for linha in "${GUARDAS[@]}"; do
    IFS='|' read -r tabela nota colunas texto <<<"$linha"
    gatilho "$tabela" UPDATE \
      "$(mudou "$colunas")EXISTS (SELECT 1 FROM nfe_dados WHERE EMITIDA IN ('S', 'C') AND NFE_DADOS_ID IN (
       $(nota_de "$nota" OLD),
       $(nota_de "$nota" NEW)))" \
      "$texto"
    gatilho "$tabela" DELETE \
      "EXISTS (SELECT 1 FROM nfe_dados WHERE EMITIDA IN ('S', 'C') AND NFE_DADOS_ID =
       $(nota_de "$nota" OLD))" \
      "$texto"
  done
  printf '%s\n' "$END_MARKER"
}

# The text of FILE between the markers (both included); empty when it holds no such lines.
entre_marcas() {
  awk -v b="$BEGIN_MARKER" -v e="$END_MARKER" '$0 == b { dentro = 1 } dentro { print } $0 == e { dentro = 0 }' "$1"
}

conferir() {
  local arquivo falhas=0 esperado
  esperado=$(guardas)
  for arquivo in "$@"; do
    if [[ $(entre_marcas "$arquivo") != "$esperado" ]]; then
      echo "guardas_nota.sh: $arquivo não tem, entre as marcas, as guardas que a tabela do script dá (rode $0 --escrever $arquivo)" >&2
      falhas=1
    fi
  done
  return "$falhas"
}

escrever() {
  local arquivo novo
  for arquivo in "$@"; do
    if ! grep -qxF -- "$BEGIN_MARKER" "$arquivo" || ! grep -qxF -- "$END_MARKER" "$arquivo"; then
      echo "guardas_nota.sh: $arquivo não tem as linhas de marca ($BEGIN_MARKER … $END_MARKER)" >&2
      return 1
    fi
    novo=$(mktemp)
    guardas >"$novo.bloco"
    awk -v b="$BEGIN_MARKER" -v e="$END_MARKER" -v bloco="$novo.bloco" '
      $0 == b { while ((getline l < bloco) > 0) print l; dentro = 1; next }
      $0 == e { dentro = 0; next }
      !dentro { print }' "$arquivo" >"$novo"
    cat -- "$novo" >"$arquivo"
    rm -f -- "$novo" "$novo.bloco"
  done
}

case ${1:-} in
  '') guardas ;;
  --escrever) shift; escrever "$@" ;;
  --conferir) shift; conferir "$@" ;;
  *) echo "uso: $0 [--escrever ARQUIVO... | --conferir ARQUIVO...]" >&2; exit 2 ;;
esac
