#!/usr/bin/env bash
# The program outside a terminal: with input from /dev/null it ends by itself and writes its
# screens as plain text; with a line piped to the add mode it takes that line.
source "$(dirname "$0")/lib.sh"

set +e
run_isolated </dev/null >"$E2E_DIR/out.txt" 2>"$E2E_DIR/err.txt"
status=$?
set -e
[ "$status" = 0 ] || fail "exit status $status (124 is a hang), stderr: $(cat "$E2E_DIR/err.txt")"
[ -s "$E2E_DIR/out.txt" ] || fail "no text written"
LC_ALL=C grep -q $'\e' "$E2E_DIR/out.txt" && fail "an escape byte in the text output"
LC_ALL=C tr -d '\n' <"$E2E_DIR/out.txt" | LC_ALL=C grep -q '[[:cntrl:]]' &&
  fail "a control byte in the text output"
grep -qF "Press any key..." "$E2E_DIR/out.txt" || fail "no pause prompt in the text output"

# TERM=dumb on a pipe is plain text too; a piped line reaches the add mode.
set +e
echo 'B0109     Ann' | TERM=dumb run_isolated add >"$E2E_DIR/add.txt" 2>&1
status=$?
set -e
[ "$status" = 0 ] || fail "add mode exit status $status"
LC_ALL=C grep -q $'\e' "$E2E_DIR/add.txt" && fail "an escape byte in the add mode's output"
grep -rqF 'B0109     Ann' "$E2E_DIR/home" || fail "the piped line did not reach the personal file"
echo "PASS"
