#!/usr/bin/env bash
# Makes a SoftHSM2 token for the token back-end's tests, in the folder given, from the test PKI:
# the keys of empresa and cpf (or of the PKI names given) imported under the ids 01, 02, ..., and
# their certificates written under the same ids. The token's user PIN is 1234; its configuration
# file is DIR/softhsm2.conf. DIR/empty.conf names a token folder without any token.
#
#   make_test_token.sh [--once] DIR PKI_DIR [NAME...]
#
# DIR is made anew when it is missing, empty or a folder this script made (it holds the marker
# file .make_test_token); anything else (a file, a device, a link, a folder of other files) is
# refused with exit status 1 and left untouched. With --once (the test fixtures, shared by every
# run of the suite in one build folder) a finished DIR is left as it is, and a missing one is made
# beside it and renamed into place when whole.
set -euo pipefail

source "$(dirname -- "${BASH_SOURCE[0]}")/../../support/fixture_folder.sh"
readonly MARKER=.make_test_token
once=0
if [[ ${1:-} == --once ]]; then
  once=1
  shift
fi
dir=${1:?usage: make_test_token.sh [--once] DIR PKI_DIR}
pki=${2:?usage: make_test_token.sh [--once] DIR PKI_DIR}
shift 2
nomes=("$@")
[ ${#nomes[@]} -gt 0 ] || nomes=(empresa cpf)
modulo=/usr/lib/softhsm/libsofthsm2.so
[[ $dir == /* ]] || dir=$PWD/$dir
final=$dir
if ((once)); then
  dir=$(fixture_start_once "$final" "$MARKER")
  [[ -n $dir ]] || exit 0
  trap 'rm -rf -- "$dir"' EXIT  # the folder this run made beside the final one, unless published
else
  fixture_make_in_place "$dir" "$MARKER"
fi

# The configuration files name the token folders where they end up ($final); the token is made
# through a configuration of the folder it is made in.
configuracao() {  # file, token folder
  cat > "$1" <<CONF
directories.tokendir = $2
objectstore.backend = file
log.level = ERROR
slots.removable = false
CONF
}
mkdir -p "$dir/tokens" "$dir/empty"
configuracao "$dir/softhsm2.conf" "$final/tokens"
configuracao "$dir/empty.conf" "$final/empty"
configuracao "$dir/fazendo.conf" "$dir/tokens"
export SOFTHSM2_CONF=$dir/fazendo.conf

softhsm2-util --init-token --free --label "TOKEN TESTE" --so-pin 5678 --pin 1234 >/dev/null
n=1
for nome in "${nomes[@]}"; do
  id=$(printf '%02x' "$n")
  softhsm2-util --import "$pki/$nome.key" --token "TOKEN TESTE" --label "$nome" --id "$id" --pin 1234 >/dev/null
  openssl x509 -in "$pki/$nome.crt" -outform DER -out "$dir/$nome.der"
  pkcs11-tool --module "$modulo" --token-label "TOKEN TESTE" --login --pin 1234 \
    --write-object "$dir/$nome.der" --type cert --id "$id" --label "$nome" >/dev/null
  n=$((n + 1))
done
rm -f "$dir/fazendo.conf"
echo ok > "$dir/pronto"
if ((once)); then fixture_publish "$dir" "$final" "$MARKER"; fi
