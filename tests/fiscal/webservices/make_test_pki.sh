#!/usr/bin/env bash
# Makes the test PKI of the security tests in the folder given: two certification authorities
# (one whose name ends in "RFB ...", one without), end-entity certificates of fictitious holders
# in PFX files, and the facts the tests compare with (serial numbers and fingerprints as the
# openssl command prints them). Nothing here is a real company's key; everything is made anew.
#
#   make_test_pki.sh [--once] DIR
#
# DIR is made anew when it is missing, empty or a folder this script made (it holds the marker
# file .make_test_pki); anything else (a file, a device, a link, a folder of other files) is
# refused with exit status 1 and left untouched. With --once (the test fixture, shared by every
# run of the suite in one build folder) a finished DIR is left as it is, and a missing one is made
# beside it and renamed into place when whole, so no run ever sees it half made or remade.
#
# Files (password "senha123" for every PFX; the CA certificates in ca-rfb.pem and ca-outra.pem):
#   empresa.pfx         CN "EMPRESA AÇÚCAR TESTE LTDA:11222333000181", CNPJ also in the otherName
#   empresa-legacy.pfx  the same certificate and key, exported with RC2-40 (-legacy)
#   somente_oid.pfx     CN without colon, CNPJ 11444777000161 only in the otherName 2.16.76.1.3.3
#   cpf.pfx             CN "JOAO DA SILVA:52998224725", issued by the CA without "RFB"
#   vencido.pfx         expired in 2020
#   outraac.pfx         the company's name and CNPJ (CN and otherName), issued by the CA without "RFB"
#   pessoa.pfx          a person's certificate (CPF in the otherName 2.16.76.1.3.1) of the CA with "RFB"
#   outro_emitente.pfx  CN "OUTRA EMPRESA TESTE LTDA:11444777000161", CNPJ also in the otherName, CA with "RFB"
#   anos90.pfx          valid from 1999 (UTCTime)
#   apos2050.pfx        valid until 2055 (GeneralizedTime)
#   fraca.pfx           a valid certificate whose RSA key has only 1024 bits
#   servidor            the fake tax authority's TLS certificate for 127.0.0.1 and localhost
#   servidor-outra      the same, issued by the CA without "RFB"
#   servidor-vencido    the same as servidor, expired in 2020
#   servidor-outronome  a valid server certificate of the CA with "RFB", for another name only
#   NAME.key, NAME.crt  the key and certificate (PEM) of each PFX
set -euo pipefail

source "$(dirname -- "${BASH_SOURCE[0]}")/../../support/fixture_folder.sh"
readonly MARKER=.make_test_pki
once=0
if [[ ${1:-} == --once ]]; then
  once=1
  shift
fi
dir=${1:?usage: make_test_pki.sh [--once] DIR}
[[ $dir == /* ]] || dir=$PWD/$dir
if ((once)); then
  final=$dir
  dir=$(fixture_start_once "$final" "$MARKER")
  [[ -n $dir ]] || exit 0
  trap 'rm -rf -- "$dir"' EXIT  # the folder this run made beside the final one, unless published
else
  fixture_make_in_place "$dir" "$MARKER"
fi
mkdir -p "$dir/novos"
cd "$dir"
: > index.txt
export PKI_DIR=$PWD

cat > ca.cnf <<'CNF'
[ ca ]
default_ca = CA_default
[ CA_default ]
dir = $ENV::PKI_DIR
database = $dir/index.txt
new_certs_dir = $dir/novos
serial = $dir/serial
default_md = sha256
policy = policy_any
unique_subject = no
email_in_dn = no
[ policy_any ]
countryName = optional
organizationName = optional
organizationalUnitName = optional
commonName = supplied
[ req ]
distinguished_name = dn
[ dn ]
[ ext_ca ]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[ ext_empresa ]
basicConstraints = CA:FALSE
keyUsage = digitalSignature, nonRepudiation, keyEncipherment
subjectAltName = otherName:2.16.76.1.3.4;OCTETSTRING:01011980529982247250000000000000000000000000000, otherName:2.16.76.1.3.2;OCTETSTRING:RESPONSAVEL TESTE, otherName:2.16.76.1.3.3;OCTETSTRING:11222333000181
[ ext_somente_oid ]
basicConstraints = CA:FALSE
keyUsage = digitalSignature, nonRepudiation, keyEncipherment
subjectAltName = otherName:2.16.76.1.3.3;OCTETSTRING:11444777000161
[ ext_outro_emitente ]
basicConstraints = CA:FALSE
keyUsage = digitalSignature, nonRepudiation, keyEncipherment
subjectAltName = otherName:2.16.76.1.3.3;OCTETSTRING:11444777000161
[ ext_cpf ]
basicConstraints = CA:FALSE
keyUsage = digitalSignature, nonRepudiation, keyEncipherment
subjectAltName = otherName:2.16.76.1.3.1;OCTETSTRING:0101198052998224725000000000000000000000000000
[ ext_servidor ]
basicConstraints = CA:FALSE
keyUsage = digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1, DNS:localhost
[ ext_servidor_outronome ]
basicConstraints = CA:FALSE
keyUsage = digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = DNS:outro.exemplo
[ ext_simples ]
basicConstraints = CA:FALSE
keyUsage = digitalSignature, nonRepudiation, keyEncipherment
CNF

# The authorities are valid from 2015, as a real one is long before the notes its certificates
# sign: a chain is checked at the note's emission date.
ca() {  # name, CN
  openssl req -new -config ca.cnf -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -utf8 \
    -subj "/C=BR/O=ICP-Brasil/OU=Autoridade Certificadora Teste/CN=$2" 2>/dev/null
  echo "9$(openssl rand -hex 9 | cut -c2-)" > serial
  openssl ca -config ca.cnf -batch -notext -preserveDN -utf8 -selfsign -keyfile "$1.key" -extensions ext_ca \
    -startdate 150101000000Z -enddate 20491231235959Z -in "$1.csr" -out "$1.pem" 2>/dev/null
}
ca ca-rfb "AC TESTE RFB G5"
ca ca-outra "AC CERTIFICADORA TESTE"

# name, CA, extensions, start, end, subject[, RSA key bits]
emitir() {
  openssl req -new -config ca.cnf -newkey "rsa:${7:-2048}" -nodes -keyout "$1.key" -out "$1.csr" -utf8 -subj "$6" 2>/dev/null
  # Serials with the top bit set: their DER content starts with a zero byte the text form omits.
  echo "9$(openssl rand -hex 9 | cut -c2-)" > serial
  openssl ca -config ca.cnf -batch -notext -preserveDN -utf8 -cert "$2.pem" -keyfile "$2.key" \
    -extensions "$3" -startdate "$4" -enddate "$5" -in "$1.csr" -out "$1.crt" 2>/dev/null
  openssl pkcs12 -export -inkey "$1.key" -in "$1.crt" -passout pass:senha123 -out "$1.pfx"
  openssl x509 -in "$1.crt" -noout -serial | sed 's/^serial=//' > "$1.serial"
  openssl x509 -in "$1.crt" -noout -fingerprint -sha1 | sed 's/^.*=//; s/://g' > "$1.sha1"
}
emitir empresa ca-rfb ext_empresa 240101000000Z 341231235959Z \
  "/C=BR/ST=SP/L=SAO PAULO/O=ICP-Brasil/OU=Certificado PJ A1/CN=EMPRESA AÇÚCAR TESTE LTDA:11222333000181"
emitir somente_oid ca-outra ext_somente_oid 240101000000Z 341231235959Z \
  "/C=BR/O=ICP-Brasil/OU=Certificado PJ A1/CN=EMPRESA SOMENTE OID LTDA"
emitir cpf ca-outra ext_cpf 240101000000Z 341231235959Z \
  "/C=BR/O=ICP-Brasil/OU=Certificado PF A1/CN=JOAO DA SILVA:52998224725"
emitir outraac ca-outra ext_empresa 240101000000Z 341231235959Z \
  "/C=BR/ST=SP/L=SAO PAULO/O=ICP-Brasil/OU=Certificado PJ A1/CN=EMPRESA AÇÚCAR TESTE LTDA:11222333000181"
emitir pessoa ca-rfb ext_cpf 240101000000Z 341231235959Z \
  "/C=BR/O=ICP-Brasil/OU=Certificado PF A1/CN=JOAO DA SILVA:52998224725"
emitir outro_emitente ca-rfb ext_outro_emitente 240101000000Z 341231235959Z \
  "/C=BR/O=ICP-Brasil/OU=Certificado PJ A1/CN=OUTRA EMPRESA TESTE LTDA:11444777000161"
emitir vencido ca-rfb ext_simples 180101000000Z 200101120000Z \
  "/C=BR/O=ICP-Brasil/CN=EMPRESA VENCIDA LTDA:11222333000181"
emitir anos90 ca-rfb ext_simples 990110123456Z 341231235959Z \
  "/C=BR/O=ICP-Brasil/CN=EMPRESA ANTIGA LTDA:11222333000181"
emitir apos2050 ca-rfb ext_simples 20240101000000Z 20550630153000Z \
  "/C=BR/O=ICP-Brasil/CN=EMPRESA FUTURA LTDA:11222333000181"
emitir fraca ca-rfb ext_simples 240101000000Z 341231235959Z \
  "/C=BR/O=ICP-Brasil/CN=EMPRESA CHAVE FRACA LTDA:11222333000181" 1024
emitir servidor ca-rfb ext_servidor 240101000000Z 341231235959Z "/C=BR/O=SEFAZ TESTE/CN=127.0.0.1"
emitir servidor-outra ca-outra ext_servidor 240101000000Z 341231235959Z "/C=BR/O=OUTRA TESTE/CN=127.0.0.1"
emitir servidor-vencido ca-rfb ext_servidor 180101000000Z 200101120000Z "/C=BR/O=SEFAZ TESTE/CN=127.0.0.1"
emitir servidor-outronome ca-rfb ext_servidor_outronome 240101000000Z 341231235959Z \
  "/C=BR/O=SEFAZ TESTE/CN=outro.exemplo"
openssl pkcs12 -export -legacy -inkey empresa.key -in empresa.crt -passout pass:senha123 -out empresa-legacy.pfx
# The company's certificate exported without its key: the password opens it, but it cannot sign.
openssl pkcs12 -export -nokeys -in empresa.crt -passout pass:senha123 -out empresa-semchave.pfx
rm -f ./*.csr
echo ok > pronto
if ((once)); then
  cd /
  fixture_publish "$dir" "$final" "$MARKER"
fi
