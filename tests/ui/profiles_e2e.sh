#!/bin/sh
# The profiles window end to end on a virtual X display, as a user works it: start the program
# beside prepared settings files, click Profiles..., press F5 (All), see the progress bar move and
# the test file appear, press Esc (Stop) mid-run and see the file gone at once, press F5 again (the
# window is usable), then Exit in the main window mid-run: the program ends, no test file is
# left, the main window's settings file holds its six keys only and the profiles window's
# settings are in their own file. With KORVEX_E2E_SHOTS set, screenshots go to that folder.
# Usage: profiles_e2e.sh KORVEX. Exits with 77 when xvfb-run, xdotool or ImageMagick is missing.
set -eu

# shellcheck source=tests/ui/e2e_session.sh
. "$(dirname "$0")/e2e_session.sh"
require_tools xvfb-run xdotool import compare
on_virtual_display "$@"
korvex=$(realpath "$1")
work=$(mktemp -d)
pid=
trap cleanup EXIT

test_file() {
  for file in "$work"/target/korvex-testfile-*.bin; do
    if [ -e "$file" ]; then return 0; fi
  done
  return 1
}
shot() { # name
  import -window "$profiles" "$work/$1.png"
  if [ -n "${KORVEX_E2E_SHOTS:-}" ]; then cp "$work/$1.png" "$KORVEX_E2E_SHOTS/"; fi
}

cp "$korvex" "$work/korvex"
mkdir "$work/target"
printf '[Settings]\r\nBufferSize=65536\r\nTestFile=/\r\nTempPath=%s/\r\nPasses=2\r\nRawSize=1\r\nUncached=0\r\n' \
  "$work/target" >"$work/korvex.ini"
cp "$work/korvex.ini" "$work/expected.ini"
printf '[Profiles]\r\nProfile=default\r\nTestSize=64 MiB\r\nPasses=2\r\nSeconds=5\r\nUnits=MB/s\r\nFolder=%s\r\nBuffered=1\r\n' \
  "$work/target" >"$work/korvex.views.ini"

cd /
"$work/korvex" &
pid=$!
main=$(timeout 30 xdotool search --sync --onlyvisible --name '^Korvex: Lumbrit$' | head -n 1)
[ -n "$main" ] || fail "the main window did not appear"

# Profiles..., beside Test.
xdotool mousemove --window "$main" 128 414 click 1
profiles=$(timeout 30 xdotool search --sync --onlyvisible --name '^Korvex: Drive profiles$' | head -n 1)
[ -n "$profiles" ] || fail "the profiles window did not appear"
xdotool windowfocus --sync "$profiles"
shot profiles_idle

# F5: the run starts, its file appears and the progress bar moves.
xdotool key F5
wait_for test_file
# shellcheck disable=SC2016 # expanded by wait_for's eval, on every try
wait_for 'sleep 0.5; shot run1; sleep 1; shot run2; [ "$(compare -metric AE "$work/run1.png" "$work/run2.png" /dev/null 2>&1 || true)" != 0 ]'

# Esc mid-run (a pass lasts 5 s): the file is gone at once.
xdotool key Escape
wait_for '! test_file'
shot stopped

# F5 again: the window runs again.
xdotool key F5
wait_for test_file
shot run_again

# Exit in the main window mid-run: the program ends, no file left.
xdotool mousemove --window "$main" 746 414 click 1
# shellcheck disable=SC2016 # as above
wait_for '! kill -0 "$pid" 2>/dev/null'
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "korvex ended with status $status"
[ -z "$(ls -A "$work/target")" ] || fail "left in the folder: $(ls "$work/target")"
cmp "$work/korvex.ini" "$work/expected.ini" || fail "the main settings changed: $(od -c "$work/korvex.ini")"
grep -q '^Seconds=5' "$work/korvex.views.ini" || fail "no view settings: $(cat "$work/korvex.views.ini")"
echo "PASS"
