#!/usr/bin/env bash
# Measures korvex-cli's six phases side by side with bare system-call loops of our own
# (korvex_syscall_loop), dd and fio, on one test file in the page cache and at the same block
# sizes, and prints the median MB/s (1,000,000 bytes) of each and the ratios korvex / loop,
# korvex / dd and korvex / fio. The tools take turns run by run, korvex-cli and the loops always
# back to back, in an order that changes from round to round, so drift of the machine falls on
# all of them alike. Every tool runs on one CPU (taskset), which steadies the figures.
#
# A second table sets the engine's own phases (korvex-cli's code in one process) beside the same
# loops pass by pass (korvex_phase_pairs), on a smaller file: the two passes of a pair run one
# right after the other, so their ratio is free of most of a shared machine's drift, which moves
# whole runs by 10 % and more.
#
#   bash bench/compare.sh [--size MIB] [--rounds N] [--passes N] [--block-sizes "4K 64K 1M 16M"]
#                         [--pairs N] [--pairs-size MIB] [--dir DIR] [--cpu N|any] [--quick]
#
#   --size MIB         test file and written file size in MiB (default 1024)
#   --rounds N         rounds; each runs every tool once at every block size (default 3, about
#                      70 s each at the default size)
#   --passes N         passes per korvex-cli and loop run, runs per dd and fio figure (default 1)
#   --block-sizes L    block sizes, bytes or with a K or M suffix (default "4K 64K 1M 16M")
#   --pairs N          pass pairs per phase and block size in the second table (default 20;
#                      0 leaves the table out)
#   --pairs-size MIB   the file of the second table (default 64)
#   --dir DIR          folder of the test file and the temp file (default build-bench/compare,
#                      on the project's own file system)
#   --cpu N|any        the CPU every tool runs on (default the last one); "any" leaves it to
#                      the scheduler
#   --quick            a check in under a minute: --size 128 --rounds 2 --pairs 10 --pairs-size 32
#
# Installs what it needs with apt-get (through sudo when not root), builds korvex-cli, the loops
# and the benchmarks into build-bench/ (KORVEX_BENCH_BUILD_DIR overrides) and, before measuring,
# checks with strace that the loops make exactly korvex-cli's system calls. The raw results stay
# in DIR/results.txt and DIR/pairs.txt.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build="${KORVEX_BENCH_BUILD_DIR:-$here/build-bench}"
quick() { size_mib=128; rounds=2; pairs=10; pairs_mib=32; }

. "$here/bench/options.sh"
. "$here/bench/figures.sh"
options=(
  --size size_mib 1024
  --rounds rounds 3
  --passes passes 1
  --block-sizes block_sizes "4K 64K 1M 16M"
  --pairs pairs 20
  --pairs-size pairs_mib 64
  --dir dir ""
  --cpu cpu $(( $(nproc) - 1 ))
)
flags=(--quick quick)
parse_options "$@"
dir="${dir:-$build/compare}"
export LC_ALL=C

# --- setup and build ------------------------------------------------------------------------

. "$here/scripts/packages.sh"
setup build-essential cmake ninja-build libbenchmark-dev fio strace time util-linux

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEX_WITH_UI=OFF \
  -DKORVEX_WITH_TESTS=OFF >/dev/null
cmake --build "$build" --target korvex-cli korvex_syscall_loop korvex_phase_pairs \
    korvex_layer_bench korvex_bookkeeping_bench korvex_log_bench korvex_format_bench >/dev/null
cli="$build/app/korvex-cli"
loop="$build/bench/korvex_syscall_loop"
phase_pairs="$build/bench/korvex_phase_pairs"

pin=()
[ "$cpu" = any ] || pin=(taskset -c "$cpu")

mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
test_file="$dir/compare_test.bin"
temp_file="$dir/write_test.tmp"
results="$dir/results.txt"
pairs_file="$dir/pairs_test.bin"
pairs_results="$dir/pairs.txt"
size_bytes=$(( size_mib * 1048576 ))
trap 'rm -f "$temp_file" "$dir/rss.txt"' EXIT

# --- the loops make korvex-cli's calls -------------------------------------------------------

# The calls inside korvex-cli's timed passes on the test and temp files, without the data:
# strace -y names each descriptor's file, so only calls on those two files are kept (not the
# mount table, sysfs or locale reads of the run's notes and metadata), and without the stats by
# name and the cache-residency probes (an open, fstat, mmap and mincore, then close) that run
# before a pass's clock starts or after it stops. A pass's own opens lock their file first.
calls_of() {
  local trace="$dir/calls.strace"
  strace -y -o "$trace" -e trace=openat,read,write,lseek,flock,fstat,newfstatat,ftruncate,close,mincore \
    "$@" >/dev/null 2>&1
  awk -v test="$dir/calls.bin" -v temp="$temp_file" '
    function flush() { printf "%s", held; held = ""; holding = 0 }
    function names(file) { return index($0, "<" file) || index($0, "\"" file "\"") }
    /^mincore\(/ { if (holding) probe = 1; next }
    !names(test) && !names(temp) || /^newfstatat\(AT_FDCWD/ { next }
    /^openat\(/ { if (holding) flush(); holding = 1; probe = 0 }
    holding { held = held $0 "\n"
              if (/^flock\(/) flush(); else if (/^close\(/) { if (!probe) flush(); held = ""; holding = 0 }
              next }
    { print }
    END { if (holding) flush() }' "$trace" |
    sed -E -e 's/"([^"\\]|\\.)*"(\.\.\.)?/"."/g' -e 's/<[^>]*>//g' -e 's/ +/ /g'
  rm -f "$trace"
}

head -c 1000000 /dev/urandom >"$dir/calls.bin"
for bs in 4096 262144; do
  korvex_calls=$(calls_of "$cli" --test-file "$dir/calls.bin" --temp-path "$dir/" --buffer-size $bs \
                   --passes 2 --raw-size 1)
  loop_calls=$(calls_of "$loop" "$dir/calls.bin" "$temp_file" $bs 2 1)
  if [ "$korvex_calls" != "$loop_calls" ] || [ -z "$korvex_calls" ]; then
    echo "compare: korvex_syscall_loop no longer makes korvex-cli's system calls (block size $bs):" >&2
    diff <(echo "$korvex_calls") <(echo "$loop_calls") | head -20 >&2
    exit 1
  fi
done
rm -f "$dir/calls.bin"
echo "System calls: the loops make korvex-cli's, call for call ($(wc -l <<<"$korvex_calls") calls checked at 256 KiB)."

# --- the test file, in the page cache --------------------------------------------------------

if [ "$(stat -c %s "$test_file" 2>/dev/null || echo 0)" != "$size_bytes" ]; then
  echo "Writing a test file of $size_mib MiB of random bytes..." >&2
  head -c "$size_bytes" /dev/urandom >"$test_file"
fi
if [ "$pairs" -gt 0 ] && [ "$(stat -c %s "$pairs_file" 2>/dev/null || echo 0)" != $(( pairs_mib * 1048576 )) ]; then
  head -c $(( pairs_mib * 1048576 )) /dev/urandom >"$pairs_file"
fi
cat "$test_file" >/dev/null
resident=$(fincore -b -n -o RES "$test_file" | tr -d ' ')
[ "$resident" = "$size_bytes" ] ||
  echo "compare: only $resident of $size_bytes bytes of the test file are in the page cache" >&2

# --- the runs ---------------------------------------------------------------------------------

# Each prints "<tool> <phase> <MB/s>" lines; one call is one figure per phase.
run_korvex() {
  local bs=$1 rss="$dir/rss.txt"
  "${pin[@]}" /usr/bin/time -f %M -o "$rss" "$cli" --test-file "$test_file" --temp-path "$dir/" \
      --buffer-size "$bs" --passes "$passes" --raw-size "$size_mib" |
    awk '/average: / {
           rate = $0; sub(/.*\(/, "", rate); sub(/MB\/s\)$/, "", rate)
           phase = /^TFileStream/ ? "stream" : "block"
           kind = /read-write/ ? "copy" : (/ read / ? "read" : "write")
           print "korvex", phase "-" kind, rate
         }'
  echo "rss $bs $(cat "$rss")"
}

run_loop() {
  "${pin[@]}" "$loop" "$test_file" "$temp_file" "$1" "$passes" "$size_mib" | sed 's/^/loop /'
}

# The mean of the MB/s of $passes runs of a command that prints one figure.
mean_of() {
  for _ in $(seq "$passes"); do rm -f "$temp_file"; "$@"; done | awk '{ s += $1 } END { print s / NR }'
}

# Runs a command after an untimed write of the test file's size into the temp file, removed again.
# korvex-cli's write phases follow its copy phases in one process, and these machines hand memory
# that has lain free for about a second back to their host, after which the next write into the
# page cache runs far slower; so every tool's timed write starts just after a write of the same
# size, as korvex-cli's do.
warmed() {
  "${pin[@]}" dd if="$test_file" of="$temp_file" bs=1M status=none
  rm -f "$temp_file"
  "$@"
}

dd_rate() {
  "${pin[@]}" dd "$@" 2>&1 >/dev/null | awk '/copied/ { print $1 / $(NF - 3) / 1e6 }'
}

run_dd() {
  local bs=$1
  echo "dd read $(mean_of dd_rate if="$test_file" of=/dev/null bs="$bs")"
  echo "dd copy $(mean_of dd_rate if="$test_file" of="$temp_file" bs="$bs")"
  echo "dd write $(mean_of warmed dd_rate if=/dev/zero of="$temp_file" bs="$bs" count=$(( size_bytes / bs )))"
  rm -f "$temp_file"
}

# fio's bandwidth comes from its runtime in whole milliseconds. No preallocation, so its writes
# go to a new file as dd's and korvex-cli's do; no cache invalidation, so its reads hit the cache;
# a page-aligned buffer like the others' (fio's own default placement copies 1 MiB and larger
# blocks at a quarter of the speed on some machines).
fio_rate() {
  local rw=$1 file=$2 bs=$3
  "${pin[@]}" fio --name=compare --filename="$file" --rw="$rw" --bs="$bs" --size="$size_bytes" \
      --ioengine=sync --direct=0 --invalidate=0 --fallocate=none --iomem_align=4096 \
      --output-format=terse --terse-version=3 |
    awk -F';' -v rw="$rw" '{ kb = rw == "read" ? $6 : $47; ms = rw == "read" ? $9 : $50
                            print kb * 1024 / ms / 1000 }'
}

run_fio() {
  local bs=$1
  echo "fio read $(mean_of fio_rate read "$test_file" "$bs")"
  echo "fio write $(mean_of warmed fio_rate write "$temp_file" "$bs")"
  rm -f "$temp_file"
}

# The four orders of the tools; korvex-cli and its loops always run one right after the other.
orders=("korvex loop dd fio" "fio dd loop korvex" "dd fio korvex loop" "loop korvex fio dd")
: >"$results"
started=$(date +%s)
for round in $(seq "$rounds"); do
  index=0
  for label in $block_sizes; do
    bs=$(bytes "$label")
    for tool in ${orders[$(( (round + index) % 4 ))]}; do
      # Each run starts with nothing of an earlier one still on its way to the drive.
      rm -f "$temp_file"
      sync
      "run_$tool" "$bs" | sed "s/^/$round $bs /" >>"$results"
    done
    index=$(( index + 1 ))
  done
  echo "round $round of $rounds done ($(( $(date +%s) - started )) s)" >&2
done

: >"$pairs_results"
if [ "$pairs" -gt 0 ]; then
  cat "$pairs_file" >/dev/null
  for label in $block_sizes; do
    bs=$(bytes "$label")
    rm -f "$temp_file"
    sync
    "${pin[@]}" "$phase_pairs" "$pairs_file" "$temp_file" "$bs" "$pairs" "$pairs_mib" |
      sed "s/^/$bs /" >>"$pairs_results"
  done
  echo "pairs done ($(( $(date +%s) - started )) s)" >&2
fi

# --- the table --------------------------------------------------------------------------------

echo
echo "Median MB/s (1,000,000 bytes) of $rounds rounds, test file $size_mib MiB in the page cache on"
echo "$(df --output=fstype "$dir" | tail -1) ($dir), $passes pass(es) per figure, on CPU $cpu. paired: the median of the"
echo "rounds' own korvex/loop ratios, and their lowest and highest."
echo
awk -v sizes="$block_sizes" -v size_bytes="$size_bytes" '
  function median(list,   n, a, i, j, t) {
    n = split(list, a, " ")
    for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] + 0 > a[j] + 0; j--) {
      t = a[j]; a[j] = a[j - 1]; a[j - 1] = t
    }
    if (n == 0) return ""
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  function ratio(a, b) { return a == "" || b == "" || b == 0 ? "-" : sprintf("%.2f", a / b) }
  function shown(x) { return x == "" ? "-" : sprintf("%.0f", x) }
  $3 == "rss" { if ($5 > rss[$2]) rss[$2] = $5; next }
  { figures[$3 " " $4 " " $2] = figures[$3 " " $4 " " $2] " " $5; round[$3 " " $4 " " $2 " " $1] = $5 }
  END {
    n = split(sizes, labels, " ")
    for (i = 1; i <= n; i++) {
      b = labels[i]; if (b ~ /K$/) b *= 1024; else if (b ~ /M$/) b *= 1048576
      bytes[i] = b
    }
    printf "%-13s %5s %8s %8s %8s %8s %7s %19s %6s %6s\n", "phase", "bs", "korvex", "loop", "dd", "fio",
           "k/loop", "paired [range]", "k/dd", "k/fio"
    split("stream-read block-read stream-copy block-copy stream-write block-write", phases, " ")
    for (p = 1; p <= 6; p++) {
      kind = phases[p]; sub(/.*-/, "", kind)
      for (i = 1; i <= n; i++) {
        k = median(figures["korvex " phases[p] " " bytes[i]])
        l = median(figures["loop " phases[p] " " bytes[i]])
        d = median(figures["dd " kind " " bytes[i]])
        f = median(figures["fio " kind " " bytes[i]])
        pairs = ""; low = ""; high = ""
        for (r in round) {
          split(r, key, " ")
          if (key[1] != "korvex" || key[2] != phases[p] || key[3] != bytes[i]) continue
          q = round["loop " phases[p] " " bytes[i] " " key[4]]
          if (q == "" || q == 0) continue
          x = round[r] / q
          pairs = pairs " " x
          if (low == "" || x < low) low = x
          if (high == "" || x > high) high = x
        }
        paired = low == "" ? "-" : sprintf("%.3f [%.2f-%.2f]", median(pairs), low, high)
        printf "%-13s %5s %8s %8s %8s %8s %7s %19s %6s %6s\n", phases[p], labels[i], shown(k), shown(l),
               shown(d), shown(f), ratio(k, l), paired, ratio(k, d), ratio(k, f)
      }
    }
    printf "\nPeak memory of a korvex-cli run (max RSS), less the buffer:\n"
    for (i = 1; i <= n; i++) {
      printf "  %5s buffer: %6.2f MiB max RSS, %5.2f MiB beyond the buffer\n", labels[i],
             rss[bytes[i]] / 1024, (rss[bytes[i]] * 1024 - bytes[i]) / 1048576
    }
  }' "$results"
if [ "$pairs" -gt 0 ]; then
  echo
  echo "Pass by pass in one process: the engine's phases (korvex) and the same loops (loop) taking"
  echo "turns, $pairs pairs per row on a $pairs_mib MiB file; the median MB/s of each, the median of the"
  echo "pairs' own korvex/loop ratios and their quartiles."
  echo
  awk -v sizes="$block_sizes" '
    function sorted(list, a,   n, i, j, t) {
      n = split(list, a, " ")
      for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] + 0 > a[j] + 0; j--) {
        t = a[j]; a[j] = a[j - 1]; a[j - 1] = t
      }
      return n
    }
    function median(list,   a, n) {
      n = sorted(list, a)
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    { k[$2 " " $1] = k[$2 " " $1] " " $4; l[$2 " " $1] = l[$2 " " $1] " " $5
      if ($5 > 0) r[$2 " " $1] = r[$2 " " $1] " " $4 / $5 }
    END {
      printf "%-13s %5s %8s %8s %8s %15s\n", "phase", "bs", "korvex", "loop", "k/loop", "quartiles"
      split("stream-read block-read stream-copy block-copy stream-write block-write", phases, " ")
      n = split(sizes, labels, " ")
      for (p = 1; p <= 6; p++) for (i = 1; i <= n; i++) {
        b = labels[i]; if (b ~ /K$/) b *= 1024; else if (b ~ /M$/) b *= 1048576
        key = phases[p] " " b
        if (!(key in r)) continue
        m = sorted(r[key], a)
        printf "%-13s %5s %8.0f %8.0f %8.3f %7.3f-%.3f\n", phases[p], labels[i], median(k[key]),
               median(l[key]), median(r[key]), a[int((m + 3) / 4)], a[int((3 * m + 1) / 4)]
      }
    }' "$pairs_results"
fi
echo
echo "Took $(( $(date +%s) - started )) s; raw figures in $results and $pairs_results."
