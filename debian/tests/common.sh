# What the tests of the installed package share; each test is a POSIX sh
# script, run from the top of the source tree, that sets test_name and
# sources this file.
set -eu
export LC_ALL=C
unset TOVLA_ROOT TOVLA_LOG TOVLA_PROGRAM

# autopkgtest gives every test a scratch directory of its own.
if [ -n "${AUTOPKGTEST_TMP-}" ]; then
  scratch=$AUTOPKGTEST_TMP
else
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
fi

# The sample index of the source tree, under its board root: the copy that
# the package installs under /usr/share/doc is not there on a system that
# leaves that directory out, as Debian's container images do.
sample_root=$(pwd)/examples
sample_index=$sample_root/FBB/BIN/TOVLA.DAT
[ -f "$sample_index" ] || { echo "$0: run from the top of the source tree: no $sample_index" >&2; exit 1; }

fail() {
  printf '%s: %s\n' "$test_name" "$*" >&2
  exit 1
}

# same_bytes EXPECTED ACTUAL WHAT fails, showing where, unless the two files
# hold the same bytes.
same_bytes() {
  if ! cmp "$1" "$2" >&2; then
    od -An -c "$1" >"$scratch/expected.od"
    od -An -c "$2" >"$scratch/actual.od"
    diff "$scratch/expected.od" "$scratch/actual.od" | head -n 20 >&2 || true
    fail "$3"
  fi
}

# run_as_board DIRECTORY PROGRAM ARGUMENT... runs the board script PROGRAM
# the way an FBB board runs a PG program: from DIRECTORY, its pg directory,
# through /bin/sh, with standard input from /dev/null and standard output
# to the file $scratch/answer, which the board then sends to the caller.
# Fails unless it ends with status 0 within board_time_limit seconds: a
# board waits for its programs, so one that hangs is a failure.
board_time_limit=30
run_as_board() {
  board_directory=$1
  shift
  timeout "$board_time_limit" /bin/sh -c 'cd "$1" && shift && program=$1 && shift && "./$program" "$@" </dev/null' \
    run_as_board "$board_directory" "$@" >"$scratch/answer" \
    || fail "$* ended with status $? under the board"
}
