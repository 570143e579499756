#!/usr/bin/env bash
# The window against the console host on the same runs: the real window (build/app/korvex) on a
# virtual X display with a window manager, driven with xdotool, and korvex-cli, taking turns
# round by round on the same test file (which order goes first alternates), each run a whole run
# of the six phases with the buffer as large as the test file (as "Whole file" sets it) and a
# raw write of 1 MB. Prints per case and phase the median average rate (MB/s) of each, the ratio
# of the medians and the range of the rounds' own ratios, and the median wall time of a whole
# run (the window's from the click on Test until Log.txt took the last average line).
#
#   bash bench/window_compare.sh [--rounds N] [--cases "1K:500 1M:100"] [--dir DIR] [--cpus LIST]
#
#   --rounds N    rounds per case (default 3)
#   --cases L     SIZE:PASSES[:nowrite] per case; SIZE in bytes or with a K or M suffix; nowrite
#                 switches the write test off (default "1K:500 1M:100")
#   --dir DIR     folder of the test file, the window's copy and its Log.txt (default
#                 build/window-compare, on the project's own file system)
#   --cpus LIST   run both programs on these CPUs only (taskset's list, e.g. 2,3), the same for
#                 both, so that neither moves between cores
#
# Needs Xvfb and xdotool; uses openbox as the window manager when it is installed. Builds korvex
# and korvex-cli into KORVEX_BUILD_DIR (default build/).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build="${KORVEX_BUILD_DIR:-$here/build}"
. "$here/bench/options.sh"
. "$here/bench/figures.sh"
options=(--rounds rounds 3 --cases cases "1K:500 1M:100" --dir dir "" --cpus cpus "")
parse_options "$@"
dir="${dir:-$build/window-compare}"
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

cmake --build "$build" --target korvex korvex-cli >/dev/null
cp "$build/app/korvex" "$dir/korvex"
cli="$build/app/korvex-cli"
pin=()
[ -z "$cpus" ] || pin=(taskset -c "$cpus")

# A display of our own, with a window manager when there is one.
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
wm=
export DISPLAY=$display DBUS_SESSION_BUS_ADDRESS=disabled:
cleanup() {
  [ -z "$wm" ] || kill "$wm" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
if command -v openbox >/dev/null; then
  openbox >/dev/null 2>&1 &
  wm=$!
  sleep 1
fi

now() { date +%s.%N; }

# Both programs' runs start after the same pause (the window's to be up before its click on
# Test): a run that starts after the machine was idle for half a second reads slower than one
# that follows another run at once, korvex-cli's alike (1 MiB reads about 10 % slower).
pause=0.5

last_average() {
  if [ "$1" = nowrite ]; then echo '^AssignFile() read average: '; else echo '^AssignFile() write average: '; fi
}

# One window run: settings beside the copy, start, Test, wait for the last average, Exit.
window_run() { # file passes write out
  local file=$1 passes=$2 write=$3 out=$4
  printf '[Settings]\r\nBufferSize=%s\r\nTestFile=%s\r\nTempPath=%s/\r\nPasses=%s\r\nRawSize=1\r\n' \
    "$(stat -c %s "$file")" "$file" "$dir" "$passes" >"$dir/korvex.ini"
  rm -f "$dir/Log.txt"
  "${pin[@]}" "$dir/korvex" &
  local pid=$!
  local wid
  wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Korvex: Lumbrit$' | head -n 1)
  if [ "$write" = nowrite ]; then
    xdotool mousemove --window "$wid" 175 116 click 1  # the write test switch, off
  fi
  sleep "$pause"
  local pattern start end
  pattern=$(last_average "$write")
  start=$(now)
  xdotool mousemove --window "$wid" 50 414 click 1
  # Looked for seldom, so that the looking takes next to nothing from the window's passes; the
  # run ended when the log took its last line.
  until tail -n 1 "$dir/Log.txt" 2>/dev/null | grep -q "$pattern"; do sleep 0.1; done
  end=$(stat -c %.9Y "$dir/Log.txt")
  tr -d '\r' <"$dir/Log.txt" | average_rates >"$out"
  echo "$end - $start" | bc >>"$out.time"
  xdotool mousemove --window "$wid" 746 414 click 1
  wait "$pid"
}

cli_run() { # file passes write out
  local file=$1 passes=$2 write=$3 out=$4 start end
  local flags=()
  [ "$write" != nowrite ] || flags+=(--no-write-test)
  sleep "$pause"
  start=$(now)
  "${pin[@]}" "$cli" --test-file "$file" --temp-path "$dir/" --buffer-size "$(stat -c %s "$file")" --passes "$passes" \
    --raw-size 1 "${flags[@]}" | average_rates >"$out"
  end=$(now)
  echo "$end - $start" | bc >>"$out.time"
}

phases=(stream-read block-read stream-copy block-copy stream-write block-write)
printf '%-14s %-13s %10s %10s %8s %15s\n' case phase window cli w/cli "round ratios"
for case_text in $cases; do
  IFS=: read -r size passes write <<<"$case_text"
  write=${write:-write}
  file="$dir/test-$size.bin"
  cached_test_file "$file" "$size"
  rm -f "$dir"/r.* "$dir"/*.time
  for round in $(seq "$rounds"); do
    if [ $((round % 2)) -eq 1 ]; then
      window_run "$file" "$passes" "$write" "$dir/r.window.$round"
      cli_run "$file" "$passes" "$write" "$dir/r.cli.$round"
    else
      cli_run "$file" "$passes" "$write" "$dir/r.cli.$round"
      window_run "$file" "$passes" "$write" "$dir/r.window.$round"
    fi
    cat "$dir/r.window.$round.time" >>"$dir/window.time"
    cat "$dir/r.cli.$round.time" >>"$dir/cli.time"
  done
  count=$(wc -l <"$dir/r.cli.1")
  for i in $(seq "$count"); do
    w=$(round_median "$dir/r.window" "$i")
    c=$(round_median "$dir/r.cli" "$i")
    range=$(for r in $(seq "$rounds"); do
      paste <(sed -n "${i}p" "$dir/r.window.$r") <(sed -n "${i}p" "$dir/r.cli.$r")
    done | awk '{ q = $1 / $2; if (NR == 1 || q < lo) lo = q; if (NR == 1 || q > hi) hi = q }
                END { printf "%.2f-%.2f", lo, hi }')
    printf '%-14s %-13s %10.1f %10.1f %8.3f %15s\n' "$size x $passes" "${phases[$((i - 1))]}" \
      "$w" "$c" "$(echo "$w / $c" | bc -l)" "$range"
  done
  printf '%-14s %-13s %9.2fs %9.2fs\n' "$size x $passes" "whole run" \
    "$(median <"$dir/window.time")" "$(median <"$dir/cli.time")"
done
