# Folders that a fixture script makes and may remake, sourced by the scripts that make them
# (tests/fiscal/webservices/make_test_pki.sh, make_test_token.sh). A script writes its marker file
# into the folder first and the file "pronto" last; it removes only a folder that holds its marker.
#
#   fixture_refuse_foreign DIR MARKER   exits 1, touching nothing, when DIR exists and is not a
#                                       folder (a file, a device, a symbolic link), or is a folder
#                                       that is neither empty nor marked with MARKER
#   fixture_make_in_place DIR MARKER    (re)makes DIR empty and marked: for a script run by hand
#   fixture_finished DIR MARKER         true when DIR is a marked folder whose making ended
#   fixture_start_once DIR MARKER       for a fixture shared by the runs of one build folder: prints
#                                       nothing when DIR is finished, else makes an empty marked
#                                       folder beside it and prints its path; the caller fills it
#                                       and calls fixture_publish
#   fixture_publish WORK DIR MARKER     renames the finished WORK to DIR in one step; when another
#                                       run published DIR first, WORK is dropped and DIR kept
#
# A run never rewrites a finished folder that another run may be reading: it builds beside it and
# renames, and a folder that exists finished is left alone.

fixture_fail() {
  echo "$(basename "$0"): $*" >&2
  exit 1
}

fixture_refuse_foreign() {
  local dir=$1 marker=$2
  if [[ -L $dir ]]; then
    fixture_fail "refusing to use $dir: it is a symbolic link, not a folder"
  elif [[ -e $dir && ! -d $dir ]]; then
    fixture_fail "refusing to use $dir: it exists and is not a folder"
  elif [[ -d $dir && ! -e $dir/$marker && -n $(ls -A -- "$dir") ]]; then
    fixture_fail "refusing to use $dir: the folder holds other files (it was not made by $(basename "$0"))"
  fi
  return 0
}

fixture_make_in_place() {
  local dir=$1 marker=$2
  fixture_refuse_foreign "$dir" "$marker"
  # Only a folder this script marked is removed; an empty folder is kept and filled.
  if [[ -e $dir/$marker ]]; then rm -rf -- "$dir"; fi
  mkdir -p -- "$dir"
  echo "made by $(basename "$0"); removed and made anew by it only" >"$dir/$marker"
}

fixture_finished() {
  [[ -d $1 && ! -L $1 && -e $1/$2 && -e $1/pronto ]]
}

fixture_start_once() {
  local dir=$1 marker=$2 work
  fixture_refuse_foreign "$dir" "$marker"
  fixture_finished "$dir" "$marker" && return 0
  mkdir -p -- "$(dirname -- "$dir")"
  work=$(mktemp -d -- "$dir.part.XXXXXX")
  echo "made by $(basename "$0"); removed and made anew by it only" >"$work/$marker"
  echo "$work"
}

fixture_publish() {
  local work=$1 dir=$2 marker=$3
  # rename(2) replaces a missing or empty folder and fails on one with files: of two runs that
  # build at once, the first to finish publishes and the other drops its copy.
  if [[ -d $dir && ! -L $dir && -e $dir/$marker && ! -e $dir/pronto ]]; then
    rm -rf -- "$dir"  # ours, left half made by an older run that made it in place
  fi
  if mv -T -- "$work" "$dir" 2>/dev/null; then return 0; fi
  rm -rf -- "$work"
  fixture_finished "$dir" "$marker" || fixture_fail "could not put the finished folder at $dir"
}
