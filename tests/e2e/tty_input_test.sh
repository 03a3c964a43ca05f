#!/usr/bin/env bash
# Keys come only from a terminal: with standard input a pipe and standard output a terminal, the
# keys come from the terminal and the pipe is left for the next reader; with output to a file on
# a terminal nothing waits; with TERM=dumb the add mode's line is typed in the terminal's own
# line mode, with its echo, and shows once.
source "$(dirname "$0")/lib.sh"

real="$TAVRIN_BIN"
# Makes $TAVRIN_BIN a script that runs the program as `body` says ($real stands for it).
wrap() {
  printf '#!/bin/sh\nreal=%q\n%s\n' "$real" "$1" >"$E2E_DIR/wrapped"
  chmod +x "$E2E_DIR/wrapped"
  TAVRIN_BIN="$E2E_DIR/wrapped"
}

# Presses a key every half second until the run in the pane has ended.
press_until_end() {
  for _ in $(seq 40); do
    [ -e "$E2E_DIR/rc" ] && return 0
    send_key x
    sleep 0.5
  done
  fail "$1: the run did not end"
}

next_run() {
  stop_tmux
  rm -f "$E2E_DIR"/{before,after,rc,shell.pid}
}

# 1. Standard input a pipe, output the terminal: the page waits for keys from the terminal, and
# the piped text is still there for `cat` afterwards.
wrap '{ printf "echo kept\n" | { "$real" "$@"; s=$?; cat; echo "after the run"; exit $s; }; }'
start_in_tmux
wait_for_screen "Press any key..."
press_until_end "keys from the terminal"
wait_for_screen "after the run"
[ "$(cat "$E2E_DIR/rc")" = 0 ] || fail "keys from the terminal: exit status $(cat "$E2E_DIR/rc")"
screen_text | grep -qx "echo kept" || fail "the piped input was taken: $(screen_text)"
cmp -s "$E2E_DIR/before" "$E2E_DIR/after" || fail "the terminal modes were not restored"

# 2. On a terminal with output to a file: nothing waits, and the file has the page.
next_run
TAVRIN_BIN="$real"
start_in_tmux ">$E2E_DIR/today.txt"
wait_for_file "$E2E_DIR/rc"
[ "$(cat "$E2E_DIR/rc")" = 0 ] || fail "output to a file: exit status $(cat "$E2E_DIR/rc")"
grep -qF "TAVRIN ver. 3.1" "$E2E_DIR/today.txt" || fail "output to a file: no page in it"
grep -q "Press any key" "$E2E_DIR/today.txt" && fail "output to a file: a key prompt in it"

# 3. TERM=dumb: the add mode's help comes out, the line is typed with the terminal's echo and
# shows once, and it is appended.
next_run
wrap 'TERM=dumb exec "$real" "$@"'
start_in_tmux add
wait_for_screen "LMMDDYYYYZ<Message>"
send_key -l 'B0202     Dumb'
send_key Enter
wait_for_file "$E2E_DIR/rc"
[ "$(cat "$E2E_DIR/rc")" = 0 ] || fail "TERM=dumb add: exit status $(cat "$E2E_DIR/rc")"
wait_for_screen "Date has been added to PERSONAL.DAT file."
[ "$(screen_text | grep -c 'B0202     Dumb')" = 1 ] ||
  fail "TERM=dumb add: the typed line does not show once: $(screen_text)"
[ "$(screen_text | grep -c 'LMMDDYYYYZ<Message>')" = 1 ] || fail "TERM=dumb add: help shown twice"
[ "$(od -An -c "$personal" | tr -s ' ')" = "$(printf 'B0202     Dumb\r\n' | od -An -c | tr -s ' ')" ] ||
  fail "TERM=dumb add: personal.dat holds $(od -c "$personal")"
cmp -s "$E2E_DIR/before" "$E2E_DIR/after" || fail "TERM=dumb add: modes not restored"
echo "PASS"
