#!/usr/bin/env bash
# The examples of the README and the manual for scripts, pipes and login scripts run as
# written: the once-a-day snippet (the same in both) shows the page at the first login of a day
# only, and the pipe examples write the page, mail it and add a date.
source "$(dirname "$0")/lib.sh"
src="${TAVRIN_SOURCE_DIR:?}"

# The ```sh block of the README that holds a text, without its fences.
readme_block() {
  awk -v want="$1" '/^```sh$/ {inside = 1; block = ""; next}
    /^```$/ && inside {inside = 0; if (index(block, want)) printf "%s", block; next}
    inside {block = block $0 "\n"}' "$src/README.md"
}
# The manual's example block that holds a text, with the roff escapes turned back into shell.
manual_block() {
  awk -v want="$1" '/^\.EX$/ {inside = 1; block = ""; next}
    /^\.EE$/ && inside {inside = 0; if (index(block, want)) printf "%s", block; next}
    inside {block = block $0 "\n"}' "$src/docs/tavrin.1" |
    sed -e 's/\\-/-/g' -e "s/\\\\(aq/'/g" -e 's/\\en/\\n/g'
}

bin="$E2E_DIR/bin"
mkdir -p "$bin"
ln -s "$TAVRIN_BIN" "$bin/tavrin"
# A mail that keeps what it was given.
printf '#!/bin/sh\ncat >"%s/mailed.txt"\n' "$E2E_DIR" >"$bin/mail"
chmod +x "$bin/mail"
# Runs shell text as a login would: in the home directory, with the program on the PATH.
run_sh() {
  (cd "$E2E_DIR/home" && env -u TAVRIN -u XDG_DATA_HOME HOME="$E2E_DIR/home" USER=someone \
    XDG_DATA_DIRS="$E2E_DIR/xdg" PATH="$bin:$PATH" timeout 30 sh -c "$1")
}

once=$(readme_block '.tavrin-day')
[ -n "$once" ] || fail "no once-a-day example in the README"
[ "$once" = "$(manual_block 'tavrin_day')" ] ||
  fail "the README's and the manual's once-a-day examples differ: $(manual_block 'tavrin_day')"
run_sh "$once" </dev/null >"$E2E_DIR/first.txt"
grep -qF "TAVRIN ver. 3.1" "$E2E_DIR/first.txt" || fail "the first login of the day shows no page"
run_sh "$once" </dev/null >"$E2E_DIR/second.txt"
[ ! -s "$E2E_DIR/second.txt" ] || fail "the second login of the day shows the page again"

# A login script with tavrin in it leaves the rest of the session's input to the shell.
kept=$(printf 'echo the script ran\n' | run_sh 'tavrin >/dev/null; sh')
[ "$kept" = "the script ran" ] || fail "a login script's input was taken: '$kept'"

pipes=$(readme_block 'tavrin ADD')
[ -n "$pipes" ] || fail "no pipe examples in the README"
run_sh "$pipes" </dev/null >/dev/null
grep -qF "TAVRIN ver. 3.1" "$E2E_DIR/home/today.txt" || fail "tavrin >today.txt wrote no page"
grep -qF "TAVRIN ver. 3.1" "$E2E_DIR/mailed.txt" || fail "the mailed page is missing"
grep -qF 'B0109     Ann' "$E2E_DIR/home/.local/share/tavrin/personal.dat" ||
  fail "the piped add example added nothing"
rm -rf "$E2E_DIR/home/.local" "$E2E_DIR/mailed.txt" "$E2E_DIR/home/today.txt"
run_sh "$(manual_block 'tavrin ADD')" </dev/null >/dev/null
grep -qF 'B0109     Ann' "$E2E_DIR/home/.local/share/tavrin/personal.dat" ||
  fail "the manual's piped add example added nothing"
grep -qF "TAVRIN ver. 3.1" "$E2E_DIR/mailed.txt" || fail "the manual's mailed page is missing"

# The README's line appended from the shell lands on an account that never used the add mode.
rm -rf "$E2E_DIR/home/.local"
append=$(readme_block 'Cousin Walter')
[ -n "$append" ] || fail "no example of appending to the personal file in the README"
run_sh "$append" </dev/null || fail "the README's append example failed on a fresh account"
cmp -s "$E2E_DIR/home/.local/share/tavrin/personal.dat" <(printf 'B03141962 Cousin Walter\r\n') ||
  fail "the README's append example wrote: $(od -c "$E2E_DIR/home/.local/share/tavrin/personal.dat" 2>&1)"
echo "PASS"
