#!/usr/bin/env bash
# Makes a SoftHSM2 token for the token back-end's tests, in the folder given, from the test PKI:
# the keys of empresa and cpf (or of the PKI names given) imported under the ids 01, 02, ..., and
# their certificates written under the same ids. The token's user PIN is 1234; its configuration
# file is DIR/softhsm2.conf. DIR/empty.conf names a token folder without any token.
#
#   make_test_token.sh DIR PKI_DIR [NAME...]
set -euo pipefail

dir=${1:?usage: make_test_token.sh DIR PKI_DIR}
pki=${2:?usage: make_test_token.sh DIR PKI_DIR}
shift 2
nomes=("$@")
[ ${#nomes[@]} -gt 0 ] || nomes=(empresa cpf)
modulo=/usr/lib/softhsm/libsofthsm2.so
rm -rf "$dir"
mkdir -p "$dir/tokens"
cat > "$dir/softhsm2.conf" <<CONF
directories.tokendir = $dir/tokens
objectstore.backend = file
log.level = ERROR
slots.removable = false
CONF
mkdir -p "$dir/empty"
cat > "$dir/empty.conf" <<CONF
directories.tokendir = $dir/empty
objectstore.backend = file
log.level = ERROR
slots.removable = false
CONF
export SOFTHSM2_CONF=$dir/softhsm2.conf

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
