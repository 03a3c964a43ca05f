#!/usr/bin/env bash
# The program on the pyte terminal emulator (python3-pyte): the checks of pyte_terminal.py.
set -euo pipefail
[ -n "${TAVRIN_BIN:-}" ] || { echo "FAIL: TAVRIN_BIN is not set" >&2; exit 1; }
# Debian's python3 holds python3-pyte; a python3 found earlier on PATH may not.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
"$python" -c 'import pyte' 2>/dev/null || { echo "FAIL: python3-pyte is needed" >&2; exit 1; }
# Core files of the crash-signal checks are of no use.
ulimit -c 0
exec "$python" "$(dirname "$0")/pyte_terminal.py"
