#!/bin/sh
# The window program end to end on a virtual X display: start a copy of it beside a prepared
# settings file, press Test, wait until the log holds the run's last average line, type into the
# passes box, press Exit, then check the saved settings and the log, whose lines must be those
# that the console program prints for the same run (measured numbers aside).
# Usage: window_e2e.sh KORVEX KORVEX_CLI. Exits with 77 when xvfb-run or xdotool is missing.
set -eu

# shellcheck source=tests/ui/e2e_session.sh
. "$(dirname "$0")/e2e_session.sh"
require_tools xvfb-run xdotool
on_virtual_display "$@"
korvex=$(realpath "$1")
korvex_cli=$(realpath "$2")
work=$(mktemp -d)
pid=
trap cleanup EXIT

cr=$(printf '\r')
cp "$korvex" "$work/korvex"
head -c 1000000 /dev/urandom >"$work/test.bin"
mkdir "$work/tmp"
settings() {
  printf '[Settings]\r\nBufferSize=65536\r\nTestFile=%s\r\nTempPath=%s\r\nPasses=%s\r\nRawSize=1\r\n' \
    "$work/test.bin" "$work/tmp/" "$1"
}
settings 2 >"$work/korvex.ini"

cd /
start_window

# Test, at its place in the window.
xdotool mousemove --window "$wid" 50 414 click 1
# shellcheck disable=SC2016 # expanded by wait_for's eval, on every try
wait_for 'tail -n 1 "$work/Log.txt" 2>/dev/null | grep -q "^AssignFile() write average: .*MB/s)$cr\$"'

# Passes box := 3, then Exit.
xdotool mousemove --window "$wid" 528 87 click 1
xdotool key ctrl+a
xdotool type 3
xdotool mousemove --window "$wid" 746 414 click 1
# shellcheck disable=SC2016 # as above
wait_for '! kill -0 "$pid" 2>/dev/null'
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "korvex ended with status $status"

# Saved with the uncached switch after the five keys, which the file above lacked: unchecked.
{ settings 3; printf 'Uncached=0\r\n'; } >"$work/expected.ini"
cmp "$work/korvex.ini" "$work/expected.ini" || fail "saved settings differ: $(od -c "$work/korvex.ini")"

# The log: the two start lines, then the run's lines, every line ended by CR LF.
[ "$(tail -c 2 "$work/Log.txt" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "log does not end in CR LF"
[ "$(grep -c "$cr\$" "$work/Log.txt")" -eq "$(wc -l <"$work/Log.txt")" ] || fail "a log line lacks CR"
[ "$(sed -n 2p "$work/Log.txt")" = "Ready.$cr" ] || fail "second log line is not Ready."
sed -n 1p "$work/Log.txt" | grep -q '^Lumbrit V1\.0' || fail "no banner in the log"

mask() { tr -d '\r' | sed -E 's/[0-9][0-9.E]*/N/g'; }
# The notes before the run (its freshly written test file is in the page cache) go to the
# console's standard error, not with its lines.
tail -n +3 "$work/Log.txt" | grep -v '^Note: ' | mask >"$work/window.lines"
"$korvex_cli" --test-file "$work/test.bin" --temp-path "$work/tmp/" --buffer-size 65536 \
  --passes 2 --raw-size 1 --no-summary >"$work/cli.out" || fail "korvex-cli failed"
mask <"$work/cli.out" >"$work/cli.lines"
[ "$(wc -l <"$work/window.lines")" -eq 21 ] || fail "expected 21 run lines: $(cat "$work/window.lines")"
diff "$work/cli.lines" "$work/window.lines" || fail "the window's lines differ from the console's"
[ -z "$(ls -A "$work/tmp")" ] || fail "the temp file was left behind"
echo "PASS"
