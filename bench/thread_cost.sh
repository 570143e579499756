#!/usr/bin/env bash
# What one idle thread costs korvex-cli's passes: korvex-cli as it is and with a thread that only
# sleeps (build/bench/libkorvex_idle_thread.so preloaded), taking turns round by round (which
# goes first alternates) on the same test file, buffer as large as the file, raw write 1 MB.
# A process with a second thread shares its descriptor table, and the kernel then takes a
# reference on the file and its position lock at every read and write; the third program in each
# round is the one with the thread whose own thread then takes a table of its own
# (KORVEX_OWN_TABLE), which shows whether the shared table is the cost. Prints per case and phase
# the median average rate (MB/s) of each and the ratios of the medians to korvex-cli's alone.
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

# The six average rates of a run, one per line, of one of the three programs.
run() { # alone|idle|own file passes
  local preload=() own=()
  [ "$1" = alone ] || preload=(LD_PRELOAD="$idle")
  [ "$1" != own ] || own=(KORVEX_OWN_TABLE=1)
  env "${preload[@]}" "${own[@]}" "${pin[@]}" "$cli" --test-file "$2" --temp-path "$dir/" \
    --buffer-size "$(stat -c %s "$2")" --passes "$3" --raw-size 1 2>/dev/null | average_rates
}

phases=(stream-read block-read stream-copy block-copy stream-write block-write)
declare -A m  # a phase's median rate per program
printf '%-14s %-13s %10s %12s %10s %8s %8s\n' case phase alone "idle thread" "own table" \
  idle/alone own/alone
for case_text in $cases; do
  IFS=: read -r size passes <<<"$case_text"
  file="$dir/test-$size.bin"
  cached_test_file "$file" "$size"
  rm -f "$dir"/r.*
  programs=(alone idle own)
  for round in $(seq "$rounds"); do
    # Which program goes first turns round by round.
    for k in 0 1 2; do
      program=${programs[$(((round + k) % 3))]}
      run "$program" "$file" "$passes" >"$dir/r.$program.$round"
    done
  done
  for i in "${!phases[@]}"; do
    for program in "${programs[@]}"; do
      m[$program]=$(round_median "$dir/r.$program" $((i + 1)))
    done
    printf '%-14s %-13s %10.1f %12.1f %10.1f %8.3f %8.3f\n' "$size x $passes" "${phases[$i]}" \
      "${m[alone]}" "${m[idle]}" "${m[own]}" "$(echo "${m[idle]} / ${m[alone]}" | bc -l)" \
      "$(echo "${m[own]} / ${m[alone]}" | bc -l)"
  done
done
