#!/usr/bin/env bash
# The program on a real terminal (tmux): the cleared yellow-on-blue screen at the top left, the
# pause prompt, raw mode while it runs, and the terminal modes given back afterwards, both at a
# normal end and when the program is killed while it waits for a key.
source "$(dirname "$0")/lib.sh"

check_screen_and_modes() {
  wait_for_screen "Press any key..."
  screen_text | grep -qF "OLD TEXT BEFORE THE RUN" && fail "the screen was not cleared"
  # The prompt sits at row 23, column 30.
  [ "$(screen_text | sed -n 23p | cut -c30-45)" = "Press any key..." ] ||
    fail "the prompt is not at row 23, column 30"
  # Yellow (SGR 93) on blue (SGR 44), as the pane's own colour codes show it (it sends a colour
  # only where it changes).
  local coloured
  coloured=$(screen_text -e)
  grep -qE $'\e\\[([0-9;]*;)?93[;m]' <<<"$coloured" || fail "no yellow foreground: $coloured"
  grep -qE $'\e\\[([0-9;]*;)?44[;m]' <<<"$coloured" || fail "no blue background: $coloured"
  # Raw mode while the program waits for a key.
  local tty
  tty=$(tmux -L "$E2E_SOCKET" display-message -p -t e2e '#{pane_tty}')
  [ "$(stty -g <"$tty")" != "$(cat "$E2E_DIR/before")" ] || fail "the terminal is not in raw mode"
  # The cursor is hidden while the program waits for a key.
  [ "$(cursor_flag)" = 0 ] || fail "the cursor shows during a key wait"
}

# 1 when the pane shows its cursor, 0 when it is hidden.
cursor_flag() { tmux -L "$E2E_SOCKET" display-message -p -t e2e '#{cursor_flag}'; }

# A normal run: keys until the run ends.
start_in_tmux
check_screen_and_modes
for _ in $(seq 10); do
  [ -e "$E2E_DIR/rc" ] && break
  send_key x
  sleep 0.5
done
wait_for_file "$E2E_DIR/rc"
[ "$(cat "$E2E_DIR/rc")" = 0 ] || fail "exit status $(cat "$E2E_DIR/rc"), not 0"
[ "$(cat "$E2E_DIR/after")" = "$(cat "$E2E_DIR/before")" ] || fail "terminal modes not restored"
# The last screen stays visible after the run, and the cursor shows again.
screen_text | grep -qF "Press any key..." || fail "the screen did not stay"
[ "$(cursor_flag)" = 1 ] || fail "the cursor stays hidden after the run"
stop_tmux

# Killed by SIGTERM while it waits for a key.
rm -f "$E2E_DIR"/{before,after,rc,shell.pid}
start_in_tmux
check_screen_and_modes
kill -TERM "$(program_pid)"
wait_for_file "$E2E_DIR/rc"
[ "$(cat "$E2E_DIR/rc")" = 143 ] || fail "killed run ended with $(cat "$E2E_DIR/rc"), not by SIGTERM"
[ "$(cat "$E2E_DIR/after")" = "$(cat "$E2E_DIR/before")" ] ||
  fail "terminal modes not restored after SIGTERM"
[ "$(cursor_flag)" = 1 ] || fail "the cursor stays hidden after SIGTERM"
echo "PASS"
