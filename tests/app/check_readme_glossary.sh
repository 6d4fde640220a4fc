#!/usr/bin/env bash
# The README's glossary (the section whose heading starts with "## Glossary") stays true to the
# source tree:
#
#   check_readme_glossary.sh README SOURCE
#
# - every file it names (a name in backticks with a folder and an extension) exists under SOURCE;
# - in its table of windows, the controller and the view of each row are declared (`class X`) in
#   the files that row gives for them;
# - every window app/janelas.h names has a row;
# - every class of its table of renamed handlers has a row in the table of windows, and the new
#   handler is a function in that row's controller files while the old name is none there;
# - no header among the controller files of a class of that table declares a handler still named
#   after an old widget: a name ending in digits and an event (`Button1Click`, `RxDBGrid1DblClick`,
#   `Edit3Exit`, ...);
# - nor does any other header of the program: every `.h` under SOURCE, the tests and build folders
#   left out.
# One line per fault on standard output; exit status 0 when there is none, 1 otherwise, 2 for a
# wrong command line.
set -uo pipefail

[[ $# -eq 2 ]] || { echo "usage: check_readme_glossary.sh README SOURCE" >&2; exit 2; }
README=$1
SOURCE=$2
[[ -f $README ]] || { echo "glossary: $README not found" >&2; exit 2; }
[[ -d $SOURCE ]] || { echo "glossary: $SOURCE is not a folder" >&2; exit 2; }

faltas=0
falta() {
  echo "glossary: $*"
  faltas=$((faltas + 1))
}

# The section, from its heading to the next heading of the same level.
secao=$(awk '/^## Glossary/ { dentro = 1; print; next } dentro && /^## / { exit } dentro { print }' "$README")
if [[ -z $secao ]]; then
  echo "glossary: $README has no section '## Glossary'"
  exit 1
fi

# Each file named anywhere in the section.
while IFS= read -r nome; do
  [[ -f $SOURCE/$nome ]] || falta "file not found: $nome"
done < <(grep -o '`[^`]*`' <<<"$secao" | tr -d '`' | grep -E '^[A-Za-z0-9_.-]+(/[A-Za-z0-9_.-]+)+\.[A-Za-z0-9]+$' | sort -u)

# The rows of one sub-section's table (header and separator left out), one line each: its cells
# separated by tabs, backticks and the spaces around them removed, names in a cell kept apart by
# a space.
linhas_da_tabela() {
  awk -F'|' -v titulo="$1" '
    $0 == titulo { dentro = 1; next }
    dentro && /^### / { exit }
    dentro && /^\|/ {
      if (++n <= 2) next
      linha = ""
      for (i = 2; i < NF; i++) {
        c = $i; gsub(/`, /, " ", c); gsub(/`/, "", c); gsub(/^[ \t]+|[ \t]+$/, "", c)
        linha = linha (i > 2 ? "\t" : "") c
      }
      print linha
    }' <<<"$secao"
}

# The classes declared (not only forward-declared) in the files the table of windows names, as
# "file class" keys, read in one pass.
declare -A declaracoes=()
mapfile -t arquivosDaTabela < <(linhas_da_tabela "### Windows" | cut -f3,5 | tr '\t ' '\n\n' | sort -u)
arquivosPresentes=()
for arquivo in "${arquivosDaTabela[@]}"; do
  [[ -n $arquivo && -f $SOURCE/$arquivo ]] && arquivosPresentes+=("$arquivo")
done
if [[ ${#arquivosPresentes[@]} -gt 0 ]]; then
  while IFS=: read -r arquivo declaracao; do
    read -r _ classe _ <<<"${declaracao//[:\{]/ }"
    declaracoes["$arquivo $classe"]=1
  done < <(cd "$SOURCE" && grep -HE '^[[:space:]]*class[[:space:]]+[A-Za-z0-9_]+([[:space:]]*[:{]|[[:space:]]*$|[[:space:]]+final)' \
             "${arquivosPresentes[@]}")
fi

# Whether class $1 is declared in one of the files $2 (a space between names).
declarada_em() {
  local arquivo
  for arquivo in $2; do
    [[ -n ${declaracoes["$arquivo $1"]:-} ]] && return 0
  done
  return 1
}

declare -A controladores=()
while IFS=$'\t' read -r _ controlador arquivosControlador vista arquivosVista; do
  if [[ -z $controlador || -z $vista ]]; then
    falta "a window row without its controller or view: $controlador $vista"
    continue
  fi
  controladores[$controlador]=$arquivosControlador
  declarada_em "$controlador" "$arquivosControlador" ||
    falta "class $controlador is not declared in its row's files: $arquivosControlador"
  declarada_em "$vista" "$arquivosVista" ||
    falta "class $vista is not declared in its row's files: $arquivosVista"
done < <(linhas_da_tabela "### Windows")
[[ ${#controladores[@]} -gt 0 ]] || falta "no table under '### Windows'"

while IFS= read -r janela; do
  [[ -n ${controladores[$janela]:-} ]] || falta "window $janela of app/janelas.h has no row"
done < <(grep -oE 'inline constexpr char [A-Za-z0-9_]+\[\]' "$SOURCE/app/janelas.h" | awk '{ print $4 }' | tr -d '[]')

# A handler named after a widget of the old forms: the widget's name ends in the digits its form
# designer numbered it with, the event follows.
eventosAntigos='Click|DblClick|Change|Exit|Enter|KeyPress|KeyDown|KeyUp|Timer|Show|Popup|ContextPopup|CloseUp|DropDown|DrawColumnCell|CalcCellColors|Activate|Resize'
declare -A cabecalhosVistos=()
while IFS=$'\t' read -r classe antigo _ novo; do
  if [[ -z ${controladores[$classe]:-} ]]; then
    falta "renamed handler $antigo -> $novo of class $classe, which has no window row"
    continue
  fi
  arquivos=()
  for arquivo in ${controladores[$classe]}; do [[ -f $SOURCE/$arquivo ]] && arquivos+=("$SOURCE/$arquivo"); done
  [[ ${#arquivos[@]} -gt 0 ]] || continue
  grep -qE "\b$novo\(" "${arquivos[@]}" ||
    falta "handler $novo of class $classe is not in its controller files"
  ! grep -qE "\b$antigo\(" "${arquivos[@]}" ||
    falta "old handler $antigo of class $classe is still in its controller files"
  for arquivo in "${arquivos[@]}"; do
    [[ $arquivo == *.h && -z ${cabecalhosVistos[$arquivo]:-} ]] || continue
    cabecalhosVistos[$arquivo]=1
    while IFS= read -r antigoNoCabecalho; do
      falta "header ${arquivo#"$SOURCE"/} of class $classe declares a handler named after an old widget: $antigoNoCabecalho"
    done < <(grep -oE "\b[A-Za-z][A-Za-z_]*[0-9]+($eventosAntigos)[[:space:]]*\(" "$arquivo" | sed -E 's/[[:space:]]*\($//' | sort -u)
  done
done < <(linhas_da_tabela "### Handlers renamed by what they do")

# Every other header of the program: a window left out of the tables, a base class, a helper.
while IFS= read -r -d '' arquivo; do
  [[ -z ${cabecalhosVistos[$arquivo]:-} ]] || continue
  while IFS= read -r antigoNoCabecalho; do
    falta "header ${arquivo#"$SOURCE"/} declares a handler named after an old widget: $antigoNoCabecalho"
  done < <(grep -oE "\b[A-Za-z][A-Za-z_]*[0-9]+($eventosAntigos)[[:space:]]*\(" "$arquivo" | sed -E 's/[[:space:]]*\($//' | sort -u)
done < <(find "$SOURCE" \( -path "$SOURCE/tests" -o -path "$SOURCE/build*" -o -path "$SOURCE/.git" \) -prune -o \
           -type f -name '*.h' -print0 | sort -z)

[[ $faltas -eq 0 ]] || exit 1
echo "glossary: every file named exists, every class is declared in its row's files, every window has a row, no header declares a handler named after an old widget"
