#!/usr/bin/env bash
# The house's rule for windows: a window's controller (frm_*.cpp under app/ and frontend/, its Qt
# view frm_*_view.cpp aside) stays under LIMIT lines (900 by default), so a window's new rules land
# in a module beside it, not in it. Prints each file above the limit with its count and fails.
# Usage: check_controller_size.sh ROOT [LIMIT]
set -euo pipefail
root=${1:?usage: check_controller_size.sh ROOT [LIMIT]}
limite=${2:-900}
falhas=0
while IFS= read -r -d '' f; do
  linhas=$(wc -l <"$f")
  if ((linhas > limite)); then
    echo "window controller ${f#"$root"/} has $linhas lines, more than $limite: move its rules out of the window"
    falhas=$((falhas + 1))
  fi
done < <(find "$root/app" "$root/frontend" -name 'frm_*.cpp' ! -name '*_view.cpp' -print0 2>/dev/null | sort -z)
if ((falhas > 0)); then exit 1; fi
echo "every window controller under $root has at most $limite lines"
