#!/usr/bin/env bash
# Quick check of scripts/dbserver.sh and the database it creates, in a temporary folder:
# the tables, case-insensitive table names, the next-id query the program uses, the stock
# triggers, the stored routines (with the time ATUALIZA_VALORES takes on 100,000 rows), a second
# start reusing the data, status and stop --remove. Prints one line per check; exits non-zero at
# the first failure.
set -euo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
SERVER=$HERE/../scripts/dbserver.sh
TMP=$(mktemp -d)
DIR=$TMP/mysql
trap '"$SERVER" stop "$DIR" --remove >/dev/null 2>&1 || true; rm -rf "$TMP"' EXIT

sql() { mariadb --defaults-file="$DIR/client.cnf" -N -B corvanexdb -e "$1"; }

expect() {  # expect <description> <expected> <actual>
  if [[ $2 != "$3" ]]; then
    echo "FAIL $1: expected [$2], got [$3]" >&2
    exit 1
  fi
  echo "ok   $1"
}

"$SERVER" start "$DIR" --fresh
expect "status of a started server" running "$("$SERVER" status "$DIR")"

tables="arquivolog cadastro cidade cidades emitente estoque financeiro import_nfe_dados import_nfe_det
import_nfe_dup movimento movimento_estoque nfe_cfop nfe_dados nfe_duplicata nfe_fatura nfe_frete
nfe_info nfe_pagamento nfe_produto_icms nfe_produto_nota nota parametros produto schema_versao tipopag
transportadora usuario venda_temp"
expect "tables" "$(tr -s ' \n' '\n' <<<"$tables" | sort | tr '\n' ' ')" \
  "$(sql "SELECT table_name FROM information_schema.tables
          WHERE table_schema = 'corvanexdb' AND table_type = 'BASE TABLE' ORDER BY 1" | tr '\n' ' ')"
expect "table names in any case" "1 1 1" \
  "$(sql "SELECT (SELECT COUNT(*) FROM USUARIO), (SELECT COUNT(*) FROM usuario),
                 (SELECT COUNT(*) FROM Usuario)" | tr '\t' ' ')"
expect "cities" "5570 5570" "$(sql "SELECT (SELECT COUNT(*) FROM cidades), (SELECT COUNT(*) FROM cidade)" | tr '\t' ' ')"
expect "installation rows" "1 1 1 4 5 2 18" \
  "$(sql "SELECT (SELECT COUNT(*) FROM parametros), (SELECT COUNT(*) FROM emitente),
                 (SELECT COUNT(*) FROM usuario), (SELECT COUNT(*) FROM cadastro),
                 (SELECT COUNT(*) FROM produto), (SELECT COUNT(*) FROM nfe_info),
                 (SELECT COUNT(*) FROM tipopag)" | tr '\t' ' ')"

next_id() {
  sql "select auto_increment from information_schema.tables where table_name = '$1'and table_schema = 'corvanexdb'"
}
expect "next note id of the new database" 2 "$(next_id nota)"
sql "INSERT INTO nota (NUM_NOTA, TIPONOTA) VALUES ('2', -1)"
expect "next note id right after an insert" 3 "$(next_id nota)"
expect "next note id, table name in upper case" 3 "$(next_id NOTA)"
expect "next product id" 6 "$(next_id produto)"

sql "INSERT INTO movimento_estoque (PRODUTO_ID, DATA, QUANTIDADE, ORIGEM, ORIGEM_ID) VALUES
       (6, NOW(), 0, 'PRODUTO_NO', '0'), (6, CURDATE(), 0.1, 'NOTA_ENTRA', '2'),
       (6, CURDATE(), 0.2, 'NOTA_ENTRA', '2'), (7, CURDATE(), 5, 'MOV_PRODUT', '6')"
expect "stock after inserts" "6 0.3 7 5" "$(sql "SELECT * FROM estoque ORDER BY 1" | tr '\t\n' '  ' | sed 's/ $//')"
sql "DELETE FROM movimento_estoque WHERE QUANTIDADE = 0.1"
expect "stock after a delete" "6 0.2 7 5" "$(sql "SELECT * FROM estoque ORDER BY 1" | tr '\t\n' '  ' | sed 's/ $//')"
sql "UPDATE movimento_estoque SET QUANTIDADE = -2 WHERE PRODUTO_ID = 7"
sql "UPDATE movimento_estoque SET PRODUTO_ID = 7 WHERE QUANTIDADE = 0.2"
expect "stock after updates" "6 0 7 -1.8" "$(sql "SELECT * FROM estoque ORDER BY 1" | tr '\t\n' '  ' | sed 's/ $//')"
sql "DELETE FROM estoque WHERE PRODUTO_ID = 7"
sql "INSERT INTO movimento_estoque (PRODUTO_ID, DATA, QUANTIDADE, ORIGEM, ORIGEM_ID) VALUES (7, CURDATE(), 1, 'X', '0')"
expect "stock of a product whose balance row was missing" "-0.8" "$(sql "SELECT qtd_estoque FROM estoque WHERE PRODUTO_ID = 7")"

expect "NOVACHAVE" "1 2" "$(sql "SELECT NOVACHAVE(), NOVACHAVE()" | tr '\t' ' ')"

sql "INSERT INTO financeiro (FINANCEIRO_ID, TIPO, DE_ID, DATA_VENCIMENTO, DATA_VENCIMENTO_ORI, VALOR,
                             VALORJUROS, VALORMULTA, VALORACRESCIMO, VALORDESCONTO)
     SELECT seq, 1, 1, CURDATE(), CURDATE(), seq MOD 1000, IF(seq MOD 7 = 0, 1.5, NULL), 0.25, 0, 2
       FROM seq_1_to_100000"
start_ns=$(date +%s%N)
sql "CALL ATUALIZA_VALORES()"
elapsed_ms=$((($(date +%s%N) - start_ns) / 1000000))
expect "ATUALIZA_VALORES totals" 0 \
  "$(sql "SELECT COUNT(*) FROM financeiro
          WHERE NOT VALORTOTAL <=> VALOR + COALESCE(VALORJUROS, 0) + VALORMULTA + VALORACRESCIMO")"
echo "     ATUALIZA_VALORES on 100000 rows: $elapsed_ms ms"

"$SERVER" stop "$DIR"
expect "status of a stopped server" stopped "$("$SERVER" status "$DIR" || true)"
"$SERVER" start "$DIR"
expect "second start keeps the data" "100000 3" \
  "$(sql "SELECT (SELECT COUNT(*) FROM financeiro), $(next_id nota | tail -1)" | tr '\t' ' ')"
"$SERVER" start "$DIR"
expect "start of a running server" running "$("$SERVER" status "$DIR")"
"$SERVER" stop "$DIR" --remove
expect "stop --remove" absent "$([[ -e $DIR ]] && echo present || echo absent)"
