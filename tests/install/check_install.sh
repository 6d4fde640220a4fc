#!/usr/bin/env bash
# The installed program works where it is installed, with the source tree and the build folder out
# of its reach:
#
#   check_install.sh BUILD SOURCE FAKE_SEFAZ BENCH_FRONTEND [BENCH...]
#
# Installs the build (cmake --install) into a temporary prefix and copies the bench programs
# (bench_frontend, and those of bench_component, bench_nfe_cli and bench_dfe that are given) into its
# bin/ beside the installed program. Then, under a mount namespace of its own in which empty
# folders (tmpfs) cover BUILD and SOURCE:
#   - the installed dbserver.sh (<prefix>/share/vondrel) creates a database from the files
#     installed beside it and starts its server;
#   - bench_frontend sends an NF-e, whose settings name no schema folder, to the fake authority
#     (FAKE_SEFAZ, copied out of the build with a test PKI made for this run): the note is validated
#     against the installed schemas, authorised, recorded 'S' with its protocol and filed;
#   - with the installed schema folder moved away, the same send says which folder it looked for
#     ("Nenhum arquivo de Schema encontrado na pasta: " and <prefix>/share/vondrel/schemas/nfe/) and
#     leaves the note unsent;
#   - the other bench programs find the installed schemas by default: bench_component's address
#     look-up reads the schema folder's versions, bench_nfe_cli and bench_dfe validate notes they
#     build.
# Before that, no installed program may carry the place of the source tree's data (schemas/,
# db/, scripts/), as `strings` reads them.
# Where a mount namespace cannot be made (not root, no unshare), the same steps run with the trees
# in place, and the run says so. Exit status 0 when every check passed, 1 when one failed, 77 when a
# tool it needs is missing (a test runner counts it as skipped).
set -uo pipefail

if [[ ${1:-} != --inside ]]; then
  [[ $# -ge 4 ]] || { echo "usage: check_install.sh BUILD SOURCE FAKE_SEFAZ BENCH_FRONTEND [BENCH...]" >&2; exit 2; }
  BUILD=$(realpath "$1")
  SOURCE=$(realpath "$2")
  FAKE=$3
  shift 3
  BENCHES=("$@")
  for tool in cmake strings ldd openssl mariadb mariadbd mariadb-install-db mariadb-admin; do
    command -v "$tool" >/dev/null || { echo "check_install: $tool is missing (scripts/install-deps.sh)" >&2; exit 77; }
  done
  for f in "$BUILD/program/vondrel" "$FAKE" "${BENCHES[@]}"; do
    [[ -x $f ]] || { echo "check_install: $f is not built" >&2; exit 1; }
  done
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/vondrel-install.XXXXXX")
  case $WORK/ in
    "$BUILD"/* | "$SOURCE"/*) echo "check_install: the temporary folder $WORK lies inside the trees it hides" >&2; exit 1 ;;
  esac
  PREFIX=$WORK/prefix
  limpar() {
    [[ -x $PREFIX/share/vondrel/dbserver.sh ]] && "$PREFIX/share/vondrel/dbserver.sh" stop "$WORK/srv" >/dev/null 2>&1
    if [[ ${resultado:-1} == 0 && -z ${MANTER:-} ]]; then rm -rf -- "$WORK"; else echo "work folder: $WORK"; fi
  }
  trap limpar EXIT
  trap 'exit 1' TERM INT HUP

  cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" 2>&1 || { cat "$WORK/install.log"; exit 1; }
  # A hard link where the file system allows it: the same program, put beside the installed one,
  # without copying a sanitizer build's hundreds of megabytes.
  for b in "${BENCHES[@]}"; do
    ln -f "$b" "$PREFIX/bin/" 2>/dev/null || cp "$b" "$PREFIX/bin/" || exit 1
  done
  # What the run needs from the trees, taken out of them before they are hidden: the fake authority
  # (with its own copy of the schemas it checks requests against), a test PKI made for this run,
  # the leak checker's suppressions and this script.
  mkdir -p "$WORK/tools"
  cp "$FAKE" "$WORK/tools/fake_sefaz"
  cp -r "$SOURCE/schemas/nfe" "$WORK/tools/schemas"
  cp "$SOURCE/tests/support/lsan.supp" "$WORK/tools/lsan.supp"
  cp "${BASH_SOURCE[0]}" "$WORK/tools/check_install.sh"
  "$SOURCE/tests/fiscal/webservices/make_test_pki.sh" "$WORK/pki" >"$WORK/pki.log" 2>&1 || { cat "$WORK/pki.log"; exit 1; }

  falhas=0
  echo "installed tree:"
  (cd "$PREFIX" && find . -not -path './share/vondrel/schemas/nfe/*' | sort | sed 's/^/  /')
  echo "  (./share/vondrel/schemas/nfe: $(ls "$PREFIX/share/vondrel/schemas/nfe" | wc -l) files)"
  for bin in "$PREFIX"/bin/*; do
    achados=$(strings -a "$bin" | grep -F -e "$SOURCE/schemas" -e "$SOURCE/db" -e "$SOURCE/scripts" -e "$BUILD/share")
    if [[ -n $achados ]]; then
      echo "FALHOU: $bin carries the trees' data folders:"
      sed 's/^/  /' <<<"$achados" | head -5
      falhas=$((falhas + 1))
    else
      echo "ok: strings of bin/$(basename "$bin") name no data folder of $SOURCE or $BUILD"
    fi
    # Its libraries are the system's: none missing, none taken from the trees.
    bibliotecas=$(ldd "$bin" 2>&1 | grep -e 'not found' -e "$SOURCE/" -e "$BUILD/")
    if [[ -n $bibliotecas ]]; then
      echo "FALHOU: the libraries of $bin: $bibliotecas"
      falhas=$((falhas + 1))
    fi
  done

  if [[ $(id -u) == 0 ]] && unshare -m --propagation private true 2>/dev/null; then
    # The build folder first: it may lie inside the source tree.
    unshare -m --propagation private bash -c '
      mount -t tmpfs vondrel-hidden "$1" && mount -t tmpfs vondrel-hidden "$2" || exit 1
      shift 2
      exec bash "$@"' _ "$BUILD" "$SOURCE" "$WORK/tools/check_install.sh" --inside "$WORK" "$BUILD" "$SOURCE"
  else
    echo "note: no mount namespace here (needs root and unshare): the trees stay in place for this run"
    bash "$WORK/tools/check_install.sh" --inside "$WORK" "$BUILD" "$SOURCE"
  fi
  [[ $? == 0 ]] || falhas=$((falhas + 1))
  resultado=$((falhas > 0))
  exit "$resultado"
fi

# ---- inside: the trees hidden where a mount namespace could be made ----
WORK=$2
BUILD=$3
SOURCE=$4
PREFIX=$WORK/prefix
PKI=$WORK/pki
falhas=0
ok() { echo "ok: $*"; }
falhou() {
  echo "FALHOU: $*"
  falhas=$((falhas + 1))
}

if [[ -e $SOURCE/schemas || -e $BUILD/share ]]; then
  echo "note: $SOURCE and $BUILD are within reach in this run"
else
  ok "$SOURCE and $BUILD are out of reach"
fi

export CORVANEX_ROOT=$WORK/root
mkdir -p "$CORVANEX_ROOT"
SERVER=$WORK/srv
SEFAZ_PID=
fim() {
  [[ -n $SEFAZ_PID ]] && kill "$SEFAZ_PID" 2>/dev/null && wait "$SEFAZ_PID" 2>/dev/null
  "$PREFIX/share/vondrel/dbserver.sh" stop "$SERVER" >/dev/null 2>&1
}
trap fim EXIT

if "$PREFIX/share/vondrel/dbserver.sh" start "$SERVER" >"$WORK/dbserver.log" 2>&1; then
  ok "the installed dbserver.sh created and started the database"
else
  falhou "the installed dbserver.sh did not start: $(cat "$WORK/dbserver.log")"
  exit 1
fi
sql() { mariadb --defaults-file="$SERVER/client.cnf" -N -B corvanexdb -e "$1"; }
# A customer in the issuer's state with a CPF and an address, and a product the Simples Nacional
# issuer of the installation data sells (the editors' list positions: origin 0 national, CSOSN 2 = 102).
sql "INSERT INTO cadastro (CADASTRO_ID, NOME, CPF_CNPJ, CIDADE_ID, CEP, LOGRADOURO, NUMERO, BAIRRO, DATACAD, ATIVO,
                           TIPO_PESSOA, SOCPF)
       SELECT 10, 'CLIENTE PAULISTA LTDA', '12345678909', CIDADE_ID, '01310100', 'AV PAULISTA', '1000', 'BELA VISTA',
              CURDATE(), 'S', 0, 'S' FROM cidades WHERE COD_IBGE_CIDADE = 3550308;
     INSERT INTO produto (produto_id, nItem, cProd, xProd, DESCRICAO, NCM, uCom, uTrib, indTot, ICMS_orig, ICMS_CSON,
                          PRECO, VALORCUSTO, tributado, grupo, ativo)
       VALUES (10, '0', 'C10', 'CANETA AZUL', 'CANETA AZUL', '96081000', 'UN', 'UN', '1', '0', '2', 2.5, 1, 'S',
               'Geral', 'S');" || { falhou "the customer and the product could not be written"; exit 1; }

# The fake authority, keeping state as the real one does: the batch and its receipt on /ws/nfe,
# the protocol query on /ws/consulta. Its first line gives its port; read as it comes, without a
# time limit (it ends, and with it the read, if it cannot start).
echo '{"routes": {"/ws/nfe": [{"authority": true}], "/ws/consulta": [{"authority": true}]}}' >"$WORK/cenario.json"
exec 3< <(exec "$WORK/tools/fake_sefaz" --cert "$PKI/servidor.crt" --key "$PKI/servidor.key" \
  --client-ca "$PKI/ca-rfb.pem" --schemas "$WORK/tools/schemas" --scenario "$WORK/cenario.json" 2>"$WORK/sefaz.err")
SEFAZ_PID=$!
read -r linha <&3
PORT=${linha#port=}
[[ $linha == port=* && $PORT =~ ^[0-9]+$ ]] || { falhou "the fake authority did not start: $(cat "$WORK/sefaz.err")"; exit 1; }
URL=https://127.0.0.1:$PORT
printf '[NFe_SP_H]\nNfeAutorizacao_4.00=%s/ws/nfe\nNfeRetAutorizacao_4.00=%s/ws/nfe\nNfeConsultaProtocolo_4.00=%s/ws/consulta\n' \
  "$URL" "$URL" "$URL" >"$CORVANEX_ROOT/FyxoNFeServicos.ini"
INI=$WORK/nfe.ini
printf '[Certificado]\nSSLLib=1\nCryptLib=1\nHttpLib=3\nXmlSignLib=4\nCaminho=%s\nSenha=senha123\n[Geral]\nModeloDF=0\nVersaoDF=3\nPathSchemas=\n[WebService]\nUF=SP\nAmbiente=1\nAguardar=0\nIntervalo=0\nTentativas=5\nTimeOut=120000\n' \
  "$PKI/empresa.pfx" >"$INI"

export CORVANEX_DB_SOCKET=$SERVER/mysql.sock
export CORVANEX_PRINTERS="A4=$WORK/danfe.pdf"
export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$WORK/tools/lsan.supp:print_suppressions=0:use_tls=0"
enviar() {
  "$PREFIX/bin/bench_frontend" nfe --ini "$INI" --ca "$PKI/ca-rfb.pem" --default-printer A4 --customer 10 \
    --item 10:2:10.00 --cfop 5102 --action send 2>>"$WORK/bench.err"
}

saida=$(enviar)
status=$?
linha=$(grep '^nfe NFE_DADOS_ID=' <<<"$saida" | tail -1)
chave=$(sed -n 's/.* CHAVENFE=\([0-9]\{44\}\) .*/\1/p' <<<"$linha")
if [[ $status == 0 && $linha == *" EMITIDA=S CHAVENFE="*" PROTOCOLO="[0-9]* && -n $chave ]]; then
  ok "bench_frontend beside the installed program sent the NF-e, authorised: $linha"
else
  falhou "the NF-e was not authorised (exit $status): $saida"
fi
if [[ -n $chave && -s $CORVANEX_ROOT/Docs/$chave-nfe.xml ]] && grep -q '<protNFe' "$CORVANEX_ROOT/Docs/$chave-nfe.xml"; then
  ok "the processed note is filed as Docs/$chave-nfe.xml"
else
  falhou "no processed note filed for the key '$chave'"
fi
if [[ $(sql "SELECT VALOR_NF FROM nfe_dados WHERE CHAVENFE = '$chave'") == 20 ]]; then
  ok "the note's row holds its total"
else
  falhou "the note's row: $(sql "SELECT NFE_DADOS_ID, EMITIDA, VALOR_NF FROM nfe_dados")"
fi

# Without the installed schemas: the folder looked for is named, nothing is sent, and the note is
# not marked as sent (no key, not 'N'): a version that fails its schema is never stored or sent.
mv "$PREFIX/share/vondrel/schemas" "$WORK/schemas-away"
saida=$(enviar)
status=$?
mv "$WORK/schemas-away" "$PREFIX/share/vondrel/schemas"
esperado="Nenhum arquivo de Schema encontrado na pasta: \\n$PREFIX/share/vondrel/schemas/nfe/"
linha=$(grep '^nfe NFE_DADOS_ID=' <<<"$saida" | tail -1)
if [[ $status == 1 && $saida == *"$esperado"* && $linha == *" CHAVENFE= "* && $linha != *" EMITIDA=N "* ]]; then
  ok "without its schema folder the send says which folder it looked for, and the note stays unsent"
else
  falhou "without its schema folder (exit $status), expected '$esperado' and the note without key, not 'N': $saida"
fi

# The other bench programs, where given, with the schemas they use by default.
if [[ -x $PREFIX/bin/bench_component ]]; then
  saida=$("$PREFIX/bin/bench_component" addr NFe SP H NfeAutorizacao 4.00 2>/dev/null)
  if [[ $saida == $'NFe\tSP\tH\tNfeAutorizacao\t4.00\t4.00\t'* ]]; then
    ok "bench_component finds the installed schemas' version 4.00"
  else
    falhou "bench_component addr: $saida"
  fi
fi
if [[ -x $PREFIX/bin/bench_nfe_cli ]]; then
  if saida=$("$PREFIX/bin/bench_nfe_cli" write --notes 1 --items 2 2>&1) && [[ $saida == *"valid 1/1"* ]]; then
    ok "bench_nfe_cli validates its note against the installed schema"
  else
    falhou "bench_nfe_cli write: $saida"
  fi
fi
if [[ -x $PREFIX/bin/bench_dfe ]]; then
  if saida=$("$PREFIX/bin/bench_dfe" batch --pfx "$PKI/empresa.pfx" --password senha123 --notes 1 --items 2 2>&1); then
    ok "bench_dfe signs and validates its note against the installed schema"
  else
    falhou "bench_dfe batch: $saida"
  fi
fi

[[ $falhas == 0 ]]
