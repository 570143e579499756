#!/usr/bin/env bash
# The window against the console host on the same runs: the real window (build/app/korvex) on a
# virtual X display with a window manager, driven with xdotool, and korvex-cli, taking turns
# round by round on the same test file (which order goes first alternates), each run a whole run
# of the six phases with the buffer as large as the test file (as "Whole file" sets it) and a
# raw write of 1 MB. Prints per case and phase the median average rate (MB/s) of each, the ratio
# of the medians, and of the rounds' own ratios (window over korvex-cli) the median with its 95 %
# interval, the lowest, how many fell below 0.97 and the range; then every round's ratio, and the
# median wall time of a whole run (the window's from the click on Test until Log.txt took the last
# average line).
#
#   bash bench/window_compare.sh [--rounds N] [--cases "1K:500 1M:100"] [--dir DIR] [--cpus LIST]
#
#   --rounds N    rounds per case (default 41)
#   --cases L     SIZE:PASSES[:nowrite] per case; SIZE in bytes or with a K or M suffix; nowrite
#                 switches the write test off (default "1K:500 1M:100")
#   --dir DIR     folder of the test file, the window's copy and its Log.txt (default
#                 build/window-compare, on the project's own file system)
#   --cpus LIST   run both programs on these CPUs only (taskset's list, e.g. 2,3), the same for
#                 both, so that neither moves between cores; the X server and the window manager
#                 then run on the other CPUs. A run during which other processes took more than
#                 5 % of these CPUs' time is run again (up to twice), and the rounds run again and
#                 those still taken are counted
#
# A 1 KiB phase of 500 passes lasts some 5 ms, so one round's figure is the machine's state in
# those milliseconds: korvex-cli against itself moves by up to 25 % from round to round on a
# shared machine. Take the median of many rounds, and its interval, as the measure.
#
# Needs Xvfb and xdotool; uses openbox as the window manager when it is installed. Builds korvex
# and korvex-cli into KORVEX_BUILD_DIR (default build/).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build="${KORVEX_BUILD_DIR:-$here/build}"
. "$here/bench/options.sh"
. "$here/bench/figures.sh"
options=(--rounds rounds 41 --cases cases "1K:500 1M:100" --dir dir "" --cpus cpus "")
parse_options "$@"
dir="${dir:-$build/window-compare}"
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

cmake --build "$build" --target korvex korvex-cli >/dev/null
cp "$build/app/korvex" "$dir/korvex"
cli="$build/app/korvex-cli"
pin=()
others=()
if [ -n "$cpus" ]; then
  pin=(taskset -c "$cpus")
  others=(taskset -c "$(other_cpus "$cpus")")
fi

# A display of our own, with a window manager when there is one.
display=:$((90 + RANDOM % 100))
"${others[@]}" Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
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
  "${others[@]}" openbox >/dev/null 2>&1 &
  wm=$!
  sleep 1
fi

now() { date +%s.%N; }

# The share of the measured CPUs' time that other processes took, from busy ticks of those CPUs
# and the program's own, over the wall time; 0 when no CPUs are given.
others_share() { # busy_ticks own_ticks seconds
  [ -n "$cpus" ] || { echo 0; return; }
  local count
  count=$(taskset -c "$cpus" nproc)
  awk -v busy="$1" -v own="$2" -v seconds="$3" -v count="$count" -v hz="$(getconf CLK_TCK)" \
    'BEGIN { s = (busy - own) / hz / (seconds * count); printf "%.3f\n", s < 0 ? 0 : s }'
}
busy_now() { if [ -n "$cpus" ]; then cpu_busy_ticks "$cpus"; else echo 0; fi; }
# The CPU time of this shell's ended children, in clock ticks, into the variable (`times` in
# this shell: a subshell has children of its own).
children_ticks() { # variable
  times >"$dir/times"
  printf -v "$1" '%s' "$(tail -n 1 "$dir/times" | awk -v hz="$(getconf CLK_TCK)" '{
    t = 0
    for (i = 1; i <= 2; i++) { split($i, p, /[ms]/); t += p[1] * 60 + p[2] }
    printf "%d\n", t * hz + 0.5 }')"
}

# Both programs' runs start after the same pause (the window's to be up before its click on
# Test): a run that starts after the machine was idle for half a second reads slower than one
# that follows another run at once, korvex-cli's alike (1 MiB reads about 10 % slower).
pause=0.5

last_average() {
  if [ "$1" = nowrite ]; then echo '^AssignFile() read average: '; else echo '^AssignFile() write average: '; fi
}

# One window run: settings beside the copy, start, Test, wait for the last average, Exit. Writes
# the average rates to OUT, the run's wall time to OUT.time and the others' share of the CPUs to
# OUT.others.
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
  local pattern start end busy own
  pattern=$(last_average "$write")
  busy=$(busy_now)
  own=$(process_ticks "$pid")
  start=$(now)
  xdotool mousemove --window "$wid" 50 414 click 1
  # Looked for seldom, so that the looking takes next to nothing from the window's passes; the
  # run ended when the log took its last line.
  until tail -n 1 "$dir/Log.txt" 2>/dev/null | grep -q "$pattern"; do sleep 0.1; done
  end=$(stat -c %.9Y "$dir/Log.txt")
  others_share "$(($(busy_now) - busy))" "$(($(process_ticks "$pid") - own))" \
    "$(echo "$(now) - $start" | bc)" >"$out.others"
  tr -d '\r' <"$dir/Log.txt" | average_rates >"$out"
  echo "$end - $start" | bc >"$out.time"
  xdotool mousemove --window "$wid" 746 414 click 1
  wait "$pid"
}

# One korvex-cli run, its output to a file (a pipe would wake its reader beside the passes).
cli_run() { # file passes write out
  local file=$1 passes=$2 write=$3 out=$4 start end busy own own_after
  local flags=()
  [ "$write" != nowrite ] || flags+=(--no-write-test)
  sleep "$pause"
  busy=$(busy_now)
  children_ticks own
  start=$(now)
  "${pin[@]}" "$cli" --test-file "$file" --temp-path "$dir/" --buffer-size "$(stat -c %s "$file")" --passes "$passes" \
    --raw-size 1 "${flags[@]}" >"$dir/cli.out"
  end=$(now)
  children_ticks own_after
  others_share "$(($(busy_now) - busy))" "$((own_after - own))" \
    "$(echo "$end - $start" | bc)" >"$out.others"
  average_rates <"$dir/cli.out" >"$out"
  echo "$end - $start" | bc >"$out.time"
}

# Whether either run of the round had its CPUs taken by others for more than 5 % of their time.
taken() { # round
  cat "$dir/r.window.$1.others" "$dir/r.cli.$1.others" | awk '$1 > 0.05 { t = 1 } END { exit !t }'
}

# The script's own work (its waiting, xdotool) stays off the measured CPUs.
[ -z "$cpus" ] || taskset -cp "$(other_cpus "$cpus")" $$ >/dev/null

phases=(stream-read block-read stream-copy block-copy stream-write block-write)
for case_text in $cases; do
  IFS=: read -r size passes write <<<"$case_text"
  write=${write:-write}
  file="$dir/test-$size.bin"
  cached_test_file "$file" "$size"
  rm -f "$dir"/r.* "$dir"/*.time
  repeated=0
  still_taken=0
  load_before=$(cut -d' ' -f1-3 /proc/loadavg)
  for round in $(seq "$rounds"); do
    for try in 1 2 3; do
      if [ $((round % 2)) -eq 1 ]; then
        window_run "$file" "$passes" "$write" "$dir/r.window.$round"
        cli_run "$file" "$passes" "$write" "$dir/r.cli.$round"
      else
        cli_run "$file" "$passes" "$write" "$dir/r.cli.$round"
        window_run "$file" "$passes" "$write" "$dir/r.window.$round"
      fi
      taken "$round" || break
      [ "$try" -eq 1 ] && repeated=$((repeated + 1))
      [ "$try" -lt 3 ] || still_taken=$((still_taken + 1))
    done
    cat "$dir/r.window.$round.time" >>"$dir/window.time"
    cat "$dir/r.cli.$round.time" >>"$dir/cli.time"
  done
  echo "$size x $passes: $rounds rounds, load average $load_before before and" \
    "$(cut -d' ' -f1-3 /proc/loadavg) after"
  if [ -n "$cpus" ]; then
    echo "  $repeated rounds run again, $still_taken still with over 5 % of CPUs $cpus" \
      "taken by others"
  fi
  printf '%-13s %9s %9s %7s %7s %15s %7s %6s %13s\n' phase window cli w/cli median \
    "95 % interval" lowest "<0.97" range
  count=$(wc -l <"$dir/r.cli.1")
  for i in $(seq "$count"); do
    w=$(round_median "$dir/r.window" "$i")
    c=$(round_median "$dir/r.cli" "$i")
    for r in $(seq "$rounds"); do
      paste <(sed -n "${i}p" "$dir/r.window.$r") <(sed -n "${i}p" "$dir/r.cli.$r")
    done | awk '{ printf "%.4f\n", $1 / $2 }' >"$dir/ratios.$i"
    read -r m low high lowest highest < <(median_interval <"$dir/ratios.$i")
    below=$(awk '$1 < 0.97' "$dir/ratios.$i" | wc -l)
    printf '%-13s %9.1f %9.1f %7.3f %7.3f %15s %7.3f %6s %13s\n' "${phases[$((i - 1))]}" "$w" "$c" \
      "$(echo "$w / $c" | bc -l)" "$m" "$(printf '%.3f-%.3f' "$low" "$high")" "$lowest" \
      "$below/$rounds" "$(printf '%.3f-%.3f' "$lowest" "$highest")"
  done
  printf '%-13s %8.2fs %8.2fs\n' "whole run" "$(median <"$dir/window.time")" \
    "$(median <"$dir/cli.time")"
  echo "  every round's ratio, round 1 first:"
  for i in $(seq "$count"); do
    printf '  %-13s %s\n' "${phases[$((i - 1))]}" "$(awk '{ printf "%.3f ", $1 }' "$dir/ratios.$i")"
  done
done
