#!/usr/bin/env bash
# check_dbserver_script.sh reports each fault of a server script laid out wrongly:
#
#   check_dbserver_script_faults.sh SOURCE
#
# Copies SOURCE/scripts/dbserver.sh and its parts into a temporary folder and plants, at once: a part
# of 500 lines, a part the dispatcher does not read, a part the dispatcher reads that is not there,
# and (when shellcheck is installed) an unquoted variable no part sets. Exit status 0 when the check
# failed and named every one of them, 1 otherwise.
set -uo pipefail

[[ $# -eq 1 ]] || { echo "usage: check_dbserver_script_faults.sh SOURCE" >&2; exit 2; }
SOURCE=$1
CHECK=$(dirname -- "$(realpath -- "${BASH_SOURCE[0]}")")/check_dbserver_script.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/dbserver-faults.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
cp -- "$SOURCE/scripts/dbserver.sh" "$work/"
cp -r -- "$SOURCE/scripts/dbserver" "$work/"

lines=$(wc -l <"$work/dbserver/tls.sh")
for ((i = lines; i < 500; i++)); do echo "# filler"; done >>"$work/dbserver/tls.sh"
printf '# shellcheck shell=bash\nunread_part() { :; }\n' >"$work/dbserver/esquecida.sh"
sed -i 's|^source "\$PARTS_DIR/standby.sh"$|&\n# shellcheck source=dbserver/sumida.sh\nsource "$PARTS_DIR/sumida.sh"|' "$work/dbserver.sh"
expected=(
  "dbserver script: $work/dbserver/tls.sh has 500 lines (a part stays under 500)"
  "dbserver script: part esquecida.sh is not read by $work/dbserver.sh"
  "dbserver script: $work/dbserver.sh reads sumida.sh, which is not in $work/dbserver"
)
mode=()
if command -v shellcheck >/dev/null; then
  echo 'echo $variavel_de_ninguem' >>"$work/dbserver/roles.sh"
  mode=(--shellcheck)
  expected+=("SC2086" "SC2154 (warning): variavel_de_ninguem is referenced but not assigned")
else
  echo "shellcheck is not installed: its faults are not planted"
fi

out=$("$CHECK" "$work/dbserver.sh" "${mode[@]}")
status=$?
echo "$out"
ok=1
((status == 1)) || { echo "FAIL: the check ended with status $status, not 1"; ok=0; }
for line in "${expected[@]}"; do
  grep -qF -- "$line" <<<"$out" || { echo "FAIL: not reported: $line"; ok=0; }
done
((ok))
