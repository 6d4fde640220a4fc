#!/usr/bin/env bash
# The private server's script stays a small dispatcher and parts a reader can hold:
#
#   check_dbserver_script.sh DISPATCHER [--shellcheck]
#
# - the dispatcher and every part (the *.sh files of the folder dbserver/ beside it) are under 500
#   lines;
# - every part is read by the dispatcher (a line `source "$PARTS_DIR/<part>.sh"`), and every part it
#   reads is there;
# - with --shellcheck: shellcheck -x finds nothing in the dispatcher nor in any part, nor in the
#   whole script as it runs (each source line replaced by its part), where what one part sets and
#   another reads are seen together. Exit status 77 when shellcheck is not installed.
# One line per fault on standard output; exit status 0 when there is none, 1 otherwise, 2 for a
# wrong command line.
set -uo pipefail

[[ $# -ge 1 && $# -le 2 ]] || { echo "usage: check_dbserver_script.sh DISPATCHER [--shellcheck]" >&2; exit 2; }
DISPATCHER=$1
SHELLCHECK=0
if [[ $# -eq 2 ]]; then
  [[ $2 == --shellcheck ]] || { echo "usage: check_dbserver_script.sh DISPATCHER [--shellcheck]" >&2; exit 2; }
  SHELLCHECK=1
fi
[[ -f $DISPATCHER ]] || { echo "dbserver script: $DISPATCHER not found" >&2; exit 2; }
PARTS=$(dirname -- "$DISPATCHER")/dbserver
[[ -d $PARTS ]] || { echo "dbserver script: $PARTS is not a folder"; exit 1; }
if ((SHELLCHECK)) && ! command -v shellcheck >/dev/null; then
  echo "dbserver script: shellcheck is not installed (scripts/install-deps.sh)"
  exit 77
fi

readonly MAX_LINES=500
faults=0
fault() {
  echo "dbserver script: $*"
  faults=$((faults + 1))
}

for file in "$DISPATCHER" "$PARTS"/*.sh; do
  [[ -e $file ]] || continue
  lines=$(wc -l <"$file")
  ((lines < MAX_LINES)) || fault "$file has $lines lines (a part stays under $MAX_LINES)"
done

# The parts the dispatcher reads, in its order.
read_parts=$(sed -nE 's|^source "\$PARTS_DIR/([A-Za-z0-9_]+\.sh)"$|\1|p' -- "$DISPATCHER")
for file in "$PARTS"/*.sh; do
  [[ -e $file ]] || continue
  grep -qxF -- "${file##*/}" <<<"$read_parts" || fault "part ${file##*/} is not read by $DISPATCHER"
done
while IFS= read -r part; do
  [[ -z $part || -f $PARTS/$part ]] || fault "$DISPATCHER reads $part, which is not in $PARTS"
done <<<"$read_parts"

if ((SHELLCHECK)); then
  out=$(shellcheck -x -- "$DISPATCHER" "$PARTS"/*.sh 2>&1) ||
    fault "shellcheck -x over the dispatcher and its parts:"$'\n'"$out"
  whole=$(mktemp "${TMPDIR:-/tmp}/dbserver-whole.XXXXXX.sh")
  trap 'rm -f -- "$whole"' EXIT
  awk -v parts="$PARTS" '
    /^source "\$PARTS_DIR\/[A-Za-z0-9_]+\.sh"$/ {
      part = $0
      sub(/^source "\$PARTS_DIR\//, "", part)
      sub(/"$/, "", part)
      print "# ---- " part
      while ((getline line < (parts "/" part)) > 0) if (line !~ /^# shellcheck shell=bash$/) print line
      close(parts "/" part)
      next
    }
    { print }' "$DISPATCHER" >"$whole"
  # Run from the dispatcher's folder, so what it reads by its own directives is found as it is there.
  out=$(cd "$(dirname -- "$DISPATCHER")" && shellcheck -x -- "$whole" 2>&1) ||
    fault "shellcheck over the whole script (each part in place of its source line, marked '# ---- <part>'):"$'\n'"$out"
fi

((faults == 0))
