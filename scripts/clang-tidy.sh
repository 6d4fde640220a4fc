#!/usr/bin/env bash
# Runs clang-tidy, with the checks of the root's .clang-tidy, over the sources a build folder
# compiles (its compile_commands.json: the program, the tests and the benches).
#
#   scripts/clang-tidy.sh [BUILD] [PATTERN...]
#
# BUILD: a configured build folder (default build-test). PATTERN: only the sources whose path
# matches one of these regular expressions (e.g. 'app/' 'platform/window_system'). Jobs:
# CLANG_TIDY_JOBS (default 3). Exit 0 when every file is clean, 1 when a finding or an error was
# printed, 2 on a usage error, 77 when clang-tidy is not installed (scripts/install-deps.sh).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(realpath "${1:-$ROOT/build-test}")
[[ $# -gt 0 ]] && shift
JOBS=${CLANG_TIDY_JOBS:-3}

for tool in clang-tidy python3; do
  command -v "$tool" >/dev/null || { echo "clang-tidy.sh: $tool is missing (scripts/install-deps.sh)" >&2; exit 77; }
done
[[ -f $BUILD/compile_commands.json ]] ||
  { echo "clang-tidy.sh: $BUILD/compile_commands.json is missing: configure the build first (cmake -S . -B $BUILD ...)" >&2; exit 2; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/vondrel-tidy.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

# The build's command lines, as clang reads them: the compiler's precompiled headers (cmake_pch.hxx
# and its .gch) are its own format, so they are left out and each source is read with its own
# includes; the compiler's own warning options clang does not know are not reported; the files
# the build generates (moc, uic, embedded resources) are not ours to tidy.
python3 - "$BUILD" "$WORK/compile_commands.json" <<'PY'
import json, os, shlex, sys
build, out = sys.argv[1], sys.argv[2]
entries = []
for e in json.load(open(os.path.join(build, "compile_commands.json"))):
    path = os.path.realpath(os.path.join(e["directory"], e["file"]))
    if path.startswith(build + os.sep):
        continue
    args = e["arguments"] if "arguments" in e else shlex.split(e["command"])
    kept, i = [], 0
    while i < len(args):
        if args[i] == "-include" and i + 1 < len(args) and args[i + 1].endswith("cmake_pch.hxx"):
            i += 2
            continue
        if args[i] == "-Winvalid-pch":
            i += 1
            continue
        kept.append(args[i])
        i += 1
    entries.append({"directory": e["directory"], "file": path, "arguments": kept + ["-Wno-unknown-warning-option"]})
json.dump(entries, open(out, "w"), indent=0)
PY

# One clang-tidy per source, JOBS at a time; a source is printed only with its findings (the root's
# .clang-tidy makes every finding an error, so a clean file exits 0 and says nothing).
cd "$ROOT"
python3 - "$WORK/compile_commands.json" "$@" >"$WORK/files" <<'PY'
import json, re, sys
patterns = [re.compile(p) for p in sys.argv[2:]]
for e in json.load(open(sys.argv[1])):
    if not patterns or any(p.search(e["file"]) for p in patterns):
        print(e["file"])
PY
total=$(wc -l <"$WORK/files")
[[ $total -gt 0 ]] || { echo "clang-tidy.sh: no source matches ${*}" >&2; exit 2; }
echo "clang-tidy.sh: $total sources, $JOBS at a time"
# shellcheck disable=SC2016 # the inner script's variables are its own
if xargs -a "$WORK/files" -d '\n' -P "$JOBS" -n 1 sh -c \
  'out=$(clang-tidy -p "$0" --quiet "$1" 2>&1) || { printf "%s\n%s\n" "== $1" "$out"; exit 1; }' "$WORK"; then
  echo "clang-tidy.sh: clean"
else
  echo "clang-tidy.sh: findings above" >&2
  exit 1
fi
