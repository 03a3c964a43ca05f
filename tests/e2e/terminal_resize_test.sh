#!/usr/bin/env bash
# Resizes on a real terminal (tmux): each redraw paints over the old frame instead of clearing the
# screen, so ten resizes leave the pane's history as long as it was, the page shows whole after
# them, and what the terminal showed before the run is still in the history.
source "$(dirname "$0")/lib.sh"

history_size() { pane_flag history_size; }
resize_to() {
  tmux -L "$E2E_SOCKET" resize-window -t e2e -x "$1" -y "$2"
  # The redraw has come once the pane shows the prompt at its place for this size.
  sleep 0.3
  wait_for_screen "Press any key..."
}

start_in_tmux
wait_for_screen "Press any key..."
before=$(history_size)
# Wider and back: the page's rows never move up into the history. (tmux itself moves lines
# between the history and a pane whose height changes, and reflows one made narrower, so those
# resizes are seen below, after the count.)
for size in "100 25" "80 25" "120 25" "80 25" "81 25" "80 25" "132 25" "80 25" "90 25" "80 25"; do
  resize_to "${size% *}" "${size#* }"
done
after=$(history_size)
[ "$after" = "$before" ] ||
  fail "ten resizes took the pane's history from $before to $after lines"
[ "$(screen_text | sed -n 23p | cut -c30-45)" = "Press any key..." ] ||
  fail "after the resizes the prompt is not at row 23, column 30: $(screen_text)"
screen_text | grep -qF "OLD TEXT BEFORE THE RUN" && fail "the old text shows on the page"
tmux -L "$E2E_SOCKET" capture-pane -p -t e2e -S - -E -1 | grep -qF "OLD TEXT BEFORE THE RUN" ||
  fail "the text before the run is not in the history"

# A smaller pane shows the window that holds the prompt; a wider one than the grid then shows
# nothing right of it, a taller one nothing below it.
resize_to 60 20
resize_to 100 30
right_of_grid=$(screen_text | python3 -c 'import sys; print("".join(l.rstrip("\n")[80:] for l in sys.stdin))')
[ -z "${right_of_grid// /}" ] || fail "text right of the grid: $(screen_text)"
[ -z "$(screen_text | sed -n '26,$p' | tr -d ' \n')" ] || fail "text below the grid: $(screen_text)"
exit 0
