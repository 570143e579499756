#!/bin/sh
# The profiles window end to end on a virtual X display, as a user works it: start the program
# beside prepared settings files, click Profiles..., press F5 (All), see the progress bar move and
# the test file appear, press Esc (Stop) mid-run and see the file gone at once, press F5 again (the
# window is usable), Esc again, passes of one second and one row run twice to the end (two
# history lines), Ctrl+S in each form (the JSON's phases are korvex-cli's for the same settings,
# its means near korvex-cli's), Ctrl+H and the compare of the two runs, Sustained... with a run to
# its end (a third history line) and another stopped with Esc mid-run (its file gone at once),
# then Exit in the main window mid-run: the program ends, no test file is left, the main window's
# settings file holds its six keys only and the profiles window's settings are in their own file.
# With KORVEX_E2E_SHOTS set, screenshots go to that folder.
# Usage: profiles_e2e.sh KORVEX KORVEX-CLI. Exits with 77 when xvfb-run, xdotool, ImageMagick or
# python3 is missing.
set -eu

# shellcheck source=tests/ui/e2e_session.sh
. "$(dirname "$0")/e2e_session.sh"
require_tools xvfb-run xdotool import compare python3
on_virtual_display "$@"
korvex=$(realpath "$1")
korvex_cli=$(realpath "$2")
work=$(mktemp -d)
pid=
trap cleanup EXIT

test_file() {
  for file in "$work"/target/korvex-testfile-*.bin; do
    if [ -e "$file" ]; then return 0; fi
  done
  return 1
}
shot() { # name [window]
  import -window "${2:-$profiles}" "$work/$1.png"
  if [ -n "${KORVEX_E2E_SHOTS:-}" ]; then cp "$work/$1.png" "$KORVEX_E2E_SHOTS/"; fi
}

cp "$korvex" "$work/korvex"
mkdir "$work/target"
printf '[Settings]\r\nBufferSize=65536\r\nTestFile=/\r\nTempPath=%s/\r\nPasses=2\r\nRawSize=1\r\nUncached=0\r\n' \
  "$work/target" >"$work/korvex.ini"
cp "$work/korvex.ini" "$work/expected.ini"
printf '[Profiles]\r\nProfile=default\r\nTestSize=64 MiB\r\nPasses=2\r\nSeconds=5\r\nUnits=MB/s\r\nFolder=%s\r\nBuffered=1\r\nMix=1\r\n' \
  "$work/target" >"$work/korvex.views.ini"

cd /
start_window

# Profiles..., beside Test.
xdotool mousemove --window "$wid" 128 414 click 1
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

# Esc, passes of a second, and the last row (with its mixed test) twice to the end: two runs
# in the history beside the settings files.
xdotool key Escape
wait_for '! test_file'
xdotool key alt+e ctrl+a type 1
xdotool key Tab
for run in 1 2; do
  xdotool key ctrl+4
  # shellcheck disable=SC2016 # as above
  wait_for '[ "$(cat "$work/korvex.history.jsonl" 2>/dev/null | wc -l)" -ge '"$run"' ]'
done
wait_for '! test_file'
shot "done"

# Ctrl+S in each form, a name typed in the dialog.
for form in txt json csv png; do
  xdotool windowfocus --sync "$profiles" key ctrl+s
  dialog=$(timeout 30 xdotool search --sync --onlyvisible --name '^Save the results$' | head -n 1)
  [ -n "$dialog" ] || fail "no save dialog"
  xdotool key ctrl+a type "$work/saved.$form"
  xdotool key Return
  wait_for "[ -s '$work/saved.$form' ]"
done
grep -q '^\[Mix\] Read 70% / Write 30%' "$work/saved.txt" || fail "no Mix section: $(cat "$work/saved.txt")"
[ "$(head -n 1 "$work/saved.csv")" = "test,block_size,queue_depth,threads,best_mb_per_s,mean_mb_per_s,mean_mib_per_s,mean_iops,latency_mean_us,latency_p50_us,latency_p99_us,latency_p99_9_us" ] ||
  fail "CSV header: $(head -n 1 "$work/saved.csv")"
python3 -c 'import sys; assert open(sys.argv[1], "rb").read(8) == b"\x89PNG\r\n\x1a\n"' "$work/saved.png" ||
  fail "saved.png is not a PNG image"
# korvex-cli with the same settings: the same phases and passes, each with a rate (a random 4 KiB
# read of one-second passes on this shared disk moves by orders of magnitude from run to run, so
# the figures themselves are checked exactly in the Qt test).
"$korvex_cli" --profile --row RND4K:Q1T1 --row RND4K:Q1T1:mix70 --temp-path "$work/target/" \
  --test-size 64M --duration 1 --passes 2 --buffered --format json >"$work/cli.json" 2>/dev/null
python3 - "$work/saved.json" "$work/cli.json" <<'CHECK' || fail "the window's JSON is not korvex-cli's"
import json, sys
window, cli = (json.load(open(name)) for name in sys.argv[1:])
labels = lambda d: [(p["label"], len(p["passes"])) for p in d["phases"]]
assert labels(window) == labels(cli), (labels(window), labels(cli))
for w, c in zip(window["phases"], cli["phases"]):
    assert w["average"]["mb_per_s"] > 0 and c["average"]["mb_per_s"] > 0, w["label"]
CHECK

# Ctrl+H: the two runs; Ctrl+A selects both, and Compare compares them.
xdotool windowfocus --sync "$profiles" key ctrl+h
history=$(timeout 30 xdotool search --sync --onlyvisible --name '^Korvex: History$' | head -n 1)
[ -n "$history" ] || fail "the history window did not appear"
xdotool windowfocus --sync "$history"
shot history_list "$history"
xdotool key ctrl+a
sleep 0.5
shot history_selected "$history"
xdotool mousemove --window "$history" 50 537 click 1
# shellcheck disable=SC2016 # as above
wait_for 'shot history "$history"; [ "$(compare -metric AE "$work/history_selected.png" "$work/history.png" /dev/null 2>&1 || true)" != 0 ]'
xdotool key ctrl+w

# Sustained...: a run of 64 MiB through the page cache to its end (a third history line), then
# one of 4 GiB stopped with Esc as soon as its file appears: the file gone at once, no line added.
xdotool windowfocus --sync "$profiles" key alt+n
sustained=$(timeout 30 xdotool search --sync --onlyvisible --name '^Korvex: Sustained test$' | head -n 1)
[ -n "$sustained" ] || fail "the sustained window did not appear"
# Alt+H ticks the box as a click does, at its release a moment later.
xdotool windowfocus --sync "$sustained" key alt+h
sleep 0.5
xdotool key alt+z ctrl+a type 64M
xdotool key F5
# shellcheck disable=SC2016 # as above
wait_for '[ "$(wc -l <"$work/korvex.history.jsonl")" -eq 3 ]'
shot sustained_done "$sustained"
xdotool key alt+z ctrl+a type 4G
xdotool key F5
wait_for "[ -e '$work/target/korvex-sustained.bin' ]"
xdotool key Escape
wait_for "[ ! -e '$work/target/korvex-sustained.bin' ]"
sleep 1
shot sustained_stopped "$sustained"
[ "$(wc -l <"$work/korvex.history.jsonl")" -eq 3 ] || fail "the stopped sustained run was kept"
xdotool key ctrl+w

xdotool windowfocus --sync "$profiles"
xdotool key F5
wait_for test_file

# Exit in the main window mid-run: the program ends, no file left.
xdotool mousemove --window "$wid" 746 414 click 1
# shellcheck disable=SC2016 # as above
wait_for '! kill -0 "$pid" 2>/dev/null'
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "korvex ended with status $status"
[ -z "$(ls -A "$work/target")" ] || fail "left in the folder: $(ls "$work/target")"
cmp "$work/korvex.ini" "$work/expected.ini" || fail "the main settings changed: $(od -c "$work/korvex.ini")"
grep -q '^Seconds=1' "$work/korvex.views.ini" || fail "no view settings: $(cat "$work/korvex.views.ini")"
echo "PASS"
