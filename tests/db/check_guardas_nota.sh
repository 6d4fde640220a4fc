#!/usr/bin/env bash
# The note guards of db/schema.sql and of the migration that brought them in are the text
# scripts/guardas_nota.sh prints from its table, and its check notices a text that differs: a
# changed line, a copy without its markers, the markers with nothing between them.
#   check_guardas_nota.sh SOURCE_ROOT
set -euo pipefail
raiz=$1
gerador=$raiz/scripts/guardas_nota.sh
falhas=0
falha() {
  echo "FALHA: $*" >&2
  falhas=1
}

bash "$gerador" --conferir "$raiz/db/schema.sql" "$raiz"/db/migrations/024_*.sql ||
  falha "schema.sql ou a migração 024 não têm o texto do gerador"
# Every guard the table makes is in the text: a pair of triggers per table.
n=$(bash "$gerador" | grep -c '^CREATE OR REPLACE TRIGGER ')
((n == 14)) || falha "o gerador fez $n gatilhos, e não 14"

tmp=$(mktemp -d)
trap 'rm -rf -- "$tmp"' EXIT
cp -- "$raiz/db/schema.sql" "$tmp/alterado.sql"
sed -i '0,/CAST(OLD.ORIGEM_ID AS UNSIGNED)/s//CAST(OLD.ORIGEM_ID AS SIGNED)/' "$tmp/alterado.sql"
cmp -s "$raiz/db/schema.sql" "$tmp/alterado.sql" && falha "a alteração do teste não mudou nada"
grep -vF -- '-- BEGIN: the note guards' "$raiz/db/schema.sql" >"$tmp/sem_marca.sql" || true
printf '%s\n%s\n' "$(bash "$gerador" | head -1)" "$(bash "$gerador" | tail -1)" >"$tmp/vazio.sql"
for arquivo in alterado sem_marca vazio; do
  if bash "$gerador" --conferir "$tmp/$arquivo.sql" 2>/dev/null; then
    falha "--conferir aceitou $arquivo.sql"
  fi
done
# --escrever puts the text back between the markers.
bash "$gerador" --escrever "$tmp/vazio.sql" "$tmp/alterado.sql"
bash "$gerador" --conferir "$tmp/vazio.sql" "$tmp/alterado.sql" || falha "--escrever não deixou o texto do gerador"
cmp -s "$raiz/db/schema.sql" "$tmp/alterado.sql" || falha "--escrever mudou algo fora das marcas"
exit "$falhas"
