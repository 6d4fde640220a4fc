#!/usr/bin/env bash
# The fixture scripts remove only their own folders: make_test_pki.sh and make_test_token.sh given
# a file, a FIFO (a stand-in for a device), a symbolic link to a file or a folder of other files
# exit 1 with a message and leave it whole; they remake a folder they made; with --once two runs at
# once publish one whole folder, and a finished folder is left alone.
#
#   make_scripts_test.sh WORK_BASE PKI_DIR
#
# PKI_DIR is the finished test PKI of the fixture (read only). Prints one line per check.
set -uo pipefail

here=$(cd "$(dirname -- "${BASH_SOURCE[0]}")" && pwd)
base=${1:?usage: make_scripts_test.sh WORK_BASE PKI_DIR}
pki=${2:?usage: make_scripts_test.sh WORK_BASE PKI_DIR}
mkdir -p -- "$base"
work=$(mktemp -d -- "$base/run.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
cd "$work" || exit 1

falhas=0
check() {  # description, then a command that must succeed
  local what=$1
  shift
  if "$@"; then echo "ok   $what"; else
    echo "FAIL $what"
    falhas=$((falhas + 1))
  fi
}

# What a path is and holds, to compare before and after.
estado() {
  local p=$1
  if [[ -L $p ]]; then echo "link -> $(readlink -- "$p")"
  elif [[ -p $p ]]; then echo fifo
  elif [[ -f $p ]]; then echo "file $(sha256sum <"$p")"
  elif [[ -d $p ]]; then (cd "$p" && find . -printf '%y %p %s\n' | sort && find . -type f -exec sha256sum {} + | sort)
  else echo missing; fi
}

echo "documento do operador" >arquivo
ln -s arquivo ligacao
mkfifo fila
mkdir alheia
echo "planilha" >alheia/contas.txt
mkdir alheia/sub
echo "x" >alheia/sub/y

# One call on a target that is not the script's: exit 1, a message naming the target, the target
# and the file the link points to as they were.
recusa() {  # target, script, arguments...
  local alvo=$1 script=$2 antes_alvo antes_arquivo saida rc
  shift 2
  antes_alvo=$(estado "$alvo")
  antes_arquivo=$(estado arquivo)
  saida=$("$here/$script" "$@" 2>&1 </dev/null)
  rc=$?
  local erros=()
  ((rc == 1)) || erros+=("exit status $rc")
  grep -q "^$script: refusing to use .*/$alvo: " <<<"$saida" || erros+=("no message naming it: $saida")
  [[ $(estado "$alvo") == "$antes_alvo" ]] || erros+=("$alvo changed")
  [[ $(estado arquivo) == "$antes_arquivo" ]] || erros+=("the linked file changed")
  check "$script $*: refused, $alvo whole${erros:+ (${erros[*]})}" test ${#erros[@]} -eq 0
}
for alvo in arquivo ligacao fila alheia; do
  recusa "$alvo" make_test_pki.sh "$alvo"
  recusa "$alvo" make_test_pki.sh --once "$alvo"
  recusa "$alvo" make_test_token.sh "$alvo" "$pki"
  recusa "$alvo" make_test_token.sh --once "$alvo" "$pki"
done
check "nothing else made beside the inputs" test "$(ls -A | sort | tr '\n' ' ')" == "alheia arquivo fila ligacao "

# A folder the PKI script made is its own: made anew, what was left in it gone.
mkdir -p propria/novos
echo "made by make_test_pki.sh" >propria/.make_test_pki
echo "velho" >propria/sobra
echo "velho" >propria/novos/sobra
"$here/make_test_pki.sh" propria >pki.log 2>&1
rc=$?
check "make_test_pki.sh remakes a folder it made (exit $rc)" test "$rc" -eq 0 -a -e propria/pronto
check "make_test_pki.sh: what was left in its folder is gone" test ! -e propria/sobra -a ! -e propria/novos/sobra
check "make_test_pki.sh: the new PKI holds the company's PFX" test -s propria/empresa.pfx

# The token script: made in an empty folder, then remade (its own), the PKI's names in it.
mkdir vazia
"$here/make_test_token.sh" vazia "$pki" empresa >token.log 2>&1
rc=$?
check "make_test_token.sh fills an empty folder (exit $rc)" test "$rc" -eq 0 -a -e vazia/pronto -a -e vazia/empresa.der
echo "velho" >vazia/sobra
"$here/make_test_token.sh" vazia "$pki" cpf >>token.log 2>&1
rc=$?
check "make_test_token.sh remakes a folder it made (exit $rc)" \
  test "$rc" -eq 0 -a -e vazia/cpf.der -a ! -e vazia/empresa.der -a ! -e vazia/sobra

# --once: two runs at once into a missing folder both succeed and publish one whole token, whose
# configuration names where it ended up.
"$here/make_test_token.sh" --once uma "$pki" empresa >once1.log 2>&1 &
p1=$!
"$here/make_test_token.sh" --once uma "$pki" empresa >once2.log 2>&1 &
p2=$!
wait "$p1"
r1=$?
wait "$p2"
r2=$?
check "two --once runs at once both succeed ($r1, $r2)" test "$r1$r2" == 00
check "--once: one finished folder, nothing half made left beside it" \
  test -e uma/pronto -a -z "$(compgen -G 'uma.part.*')"
check "--once: the token's configuration names its final folder" \
  grep -qx "directories.tokendir = $work/uma/tokens" uma/softhsm2.conf
export SOFTHSM2_CONF=$work/uma/softhsm2.conf
check "--once: the published token holds the company's key" \
  bash -c 'softhsm2-util --show-slots | grep -q "TOKEN TESTE"'
unset SOFTHSM2_CONF

# --once leaves a finished folder alone: a copy of the fixture's PKI, a note added to it.
cp -a -- "$pki" pronta
echo "nota" >pronta/nota
antes=$(estado pronta)
"$here/make_test_pki.sh" --once pronta >>pki.log 2>&1
rc=$?
check "--once on a finished PKI succeeds (exit $rc)" test "$rc" -eq 0
check "--once leaves a finished PKI as it was" test "$(estado pronta)" == "$antes"

if ((falhas > 0)); then
  echo "--- make_test_pki.sh:"
  cat pki.log
  echo "--- make_test_token.sh:"
  cat token.log once1.log once2.log
fi
echo "$falhas check(s) failed"
((falhas == 0))
