#!/usr/bin/env bash
# Bash completion of tessolin-decode: every option of its --help, and file names only where a file
# goes. Arguments: the completion script and the program.
set -uo pipefail
completion=$1 program=$2
source "$completion"
failed=0
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" && touch payload.txt results.txt -- -dash.txt

# Completes the last word of the given command line; prints the candidates, one a line, sorted.
complete_line() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _tessolin_decode tessolin-decode "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort | grep -v '^$'
}

expect() {
    local name=$1 want=$2 got
    shift 2
    got=$(complete_line "$@")
    if [ "$got" != "$want" ]; then
        echo "FAIL: $name: got [${got//$'\n'/ }], want [${want//$'\n'/ }]"
        failed=1
    fi
}

files=$'-dash.txt\npayload.txt\nresults.txt'
expect "an input is a file name" $'payload.txt' tessolin-decode -s , pay
expect "the file after --append" "$files" tessolin-decode --append ''
expect "a separator is free text" "" tessolin-decode -s ''
expect "an equation is free text" "" tessolin-decode --equation ''
expect "--ut offers --utf8" $'--utf8' tessolin-decode --ut
expect "after -- a dash starts a file name" $'-dash.txt' tessolin-decode -s , -- -d

# The options offered are the ones --help names.
offered=$(complete_line tessolin-decode -)
# The option rows of the help: "  -s, --separator TEXT  ..." or "      --utf8  ...".
named=$("$program" --help | sed -nE 's/^ +(-[a-zA-Z], )?(--[a-z0-9-]+).*/\1\2/p' | tr ', ' '\n\n' | grep . | sort -u)
if [ "$offered" != "$named" ]; then
    echo "FAIL: completion offers [${offered//$'\n'/ }], --help names [${named//$'\n'/ }]"
    failed=1
fi
exit $failed
