#!/bin/sh
# The programs' command lines keep the GNU conventions that Debian's tools
# (help2man among them) rely on: --help prints the usage on standard output
# and exits 0, --version prints the program and the project's version and
# exits 0, and a wrong command line prints the usage on standard error and
# exits 2. zorhelp ignores any other argument, as it always has.
#   command_line_test.sh BUILD_DIR VERSION
set -eu
build=$1
version=$2

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

# PROGRAM ARGUMENTS STATUS STREAM TEXT: the run exits with STATUS and writes
# TEXT (a grep pattern) on STREAM (out or err), nothing on the other.
expect() {
    program=$1 arguments=$2 status=$3 stream=$4 text=$5
    got=0
    # shellcheck disable=SC2086
    "$build/$program" $arguments </dev/null >"$scratch/out" 2>"$scratch/err" || got=$?
    [ "$got" -eq "$status" ] ||
        fail "$program $arguments exited $got, not $status: $(cat "$scratch/out" "$scratch/err")"
    other=err
    [ "$stream" = err ] && other=out
    grep -q -e "$text" "$scratch/$stream" ||
        fail "$program $arguments: no \"$text\" on standard $stream: $(cat "$scratch/$stream")"
    [ ! -s "$scratch/$other" ] || fail "$program $arguments wrote on standard $other: $(cat "$scratch/$other")"
}

for program in zorhelp zortool zorweb; do
    expect "$program" --help 0 out "^Usage: $program\|^usage: $program"
    expect "$program" --version 0 out "^$program (ZOR HELP) $version\$"
    [ "$(wc -l <"$scratch/out")" -eq 1 ] || fail "$program --version: more than one line: $(cat "$scratch/out")"
done
expect zortool "" 2 err "^usage: zortool"
expect zortool "build" 2 err "^usage: zortool"
expect zortool "--verbose" 2 err "^usage: zortool"
expect zorweb "--verbose" 2 err "unknown option"
# Without a terminal zorhelp still says so, whatever the arguments.
expect zorhelp "--verbose" 1 err "needs a terminal"
echo "ok"
