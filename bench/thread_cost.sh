#!/usr/bin/env bash
# What one idle thread costs korvex-cli's passes: korvex-cli as it is and with a thread that only
# sleeps (build/bench/libkorvex_idle_thread.so preloaded), taking turns round by round (which
# goes first alternates) on the same test file, buffer as large as the file, raw write 1 MB.
# A process with a second thread shares its descriptor table, and the kernel then takes a
# reference on the file and its position lock at every read and write. Prints per case and phase
# the median average rate (MB/s) of each and the ratio of the medians.
#
#   bash bench/thread_cost.sh [--rounds N] [--cases "1K:500 1M:100"] [--dir DIR] [--cpus LIST]
#
#   --rounds N    rounds per case (default 9)
#   --cases L     SIZE:PASSES per case; SIZE in bytes or with a K or M suffix (default
#                 "1K:500 1M:100")
#   --dir DIR     folder of the test file and the temp file (default build/thread-cost)
#   --cpus LIST   run on these CPUs only (taskset's list, e.g. 2,3)
#
# Builds korvex-cli and the library into KORVEX_BUILD_DIR (default build/).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build="${KORVEX_BUILD_DIR:-$here/build}"
. "$here/bench/options.sh"
. "$here/bench/figures.sh"
options=(--rounds rounds 9 --cases cases "1K:500 1M:100" --dir dir "" --cpus cpus "")
parse_options "$@"
dir="${dir:-$build/thread-cost}"
mkdir -p "$dir"

cmake --build "$build" --target korvex-cli korvex_idle_thread >/dev/null
cli="$build/app/korvex-cli"
idle="$build/bench/libkorvex_idle_thread.so"
pin=()
[ -z "$cpus" ] || pin=(taskset -c "$cpus")

# The six average rates of a run, one per line.
run() { # preload file passes
  env LD_PRELOAD="$1" "${pin[@]}" "$cli" --test-file "$2" --temp-path "$dir/" \
    --buffer-size "$(stat -c %s "$2")" --passes "$3" --raw-size 1 2>/dev/null | average_rates
}

phases=(stream-read block-read stream-copy block-copy stream-write block-write)
printf '%-14s %-13s %10s %12s %8s\n' case phase alone "idle thread" ratio
for case_text in $cases; do
  IFS=: read -r size passes <<<"$case_text"
  file="$dir/test-$size.bin"
  head -c "$(bytes "$size")" /dev/urandom >"$file"
  cat "$file" >/dev/null
  rm -f "$dir"/r.*
  for round in $(seq "$rounds"); do
    if [ $((round % 2)) -eq 1 ]; then
      run "" "$file" "$passes" >"$dir/r.alone.$round"
      run "$idle" "$file" "$passes" >"$dir/r.idle.$round"
    else
      run "$idle" "$file" "$passes" >"$dir/r.idle.$round"
      run "" "$file" "$passes" >"$dir/r.alone.$round"
    fi
  done
  for i in "${!phases[@]}"; do
    a=$(for r in $(seq "$rounds"); do sed -n "$((i + 1))p" "$dir/r.alone.$r"; done | median)
    t=$(for r in $(seq "$rounds"); do sed -n "$((i + 1))p" "$dir/r.idle.$r"; done | median)
    printf '%-14s %-13s %10.1f %12.1f %8.3f\n' "$size x $passes" "${phases[$i]}" "$a" "$t" \
      "$(echo "$t / $a" | bc -l)"
  done
done
