#!/usr/bin/env bash
# The sustained writer beside fio on the same file system with the same settings: sequential
# 1 MiB writes, direct, io_uring, the same queue depth, a fresh file each run that the writes
# extend (korvex-cli reserves nothing, so fio runs with --fallocate=none). The fio command that
# does what Korvex's writer does, its file and buffers registered with the ring and the buffers on
# 2 MiB pages as Korvex's are:
#
#   fio --name=sustained --filename=FILE --rw=write --bs=1M --direct=1 --ioengine=io_uring
#       --iodepth=Q --size=SIZE --fallocate=none --fixedbufs --registerfiles --mem=mmaphuge
#
# fio with its default buffers (malloc, 4 KiB pages pinned at every transfer) runs beside it as
# a third side. Korvex runs with its sampling on (every completion timed) and --no-verify; its
# rate is the bytes over the time to the last completion, fio's its write bandwidth. The sides
# take turns, their order rotated each round; printed: each round with the MiB that reached the
# device, the median of the per-round ratios korvex/fio with their range, then the block making
# and checking per core and per worker count (korvex_sustained_bench) to set beside the drive's
# rate. fio's huge pages come from the kernel's hugetlb pool, reserved for the run (root) and
# given back at its end.
#
#   bash bench/sustained_vs_fio.sh [--rounds N] [--size SIZE] [--depths "1 8"] [--dir DIR]
#
#   --rounds N    rounds per queue depth (default 7)
#   --size SIZE   bytes each run writes, fio's form (default 1G)
#   --depths L    the queue depths (default "1 8")
#   --dir DIR     the folder (default build-bench/sustained, on the project's file system; it must
#                 take O_DIRECT)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build="${KORVEX_BENCH_BUILD_DIR:-$here/build-bench}"
. "$here/bench/options.sh"
options=(--rounds rounds 7 --size size 1G --depths depths "1 8" --dir dir "$build/sustained")
parse_options "$@"
read -ra depth_list <<<"$depths"

. "$here/scripts/packages.sh"
setup fio liburing-dev libxxhash-dev cmake ninja-build g++ libgtest-dev libbenchmark-dev \
  nlohmann-json3-dev pkg-config
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEX_WITH_UI=OFF >/dev/null
cmake --build "$build" --parallel 4 --target korvex-cli korvex_sustained_bench >/dev/null

mkdir -p "$dir"
fio_file="$dir/fio.bin"
# The device under the folder, for the bytes that reached it (a partition's or a whole disk's
# line of /proc/diskstats).
device=$(basename "$(df --output=source "$dir" | tail -1)")

sides=(korvex fio_like fio_default)
pool=/proc/sys/vm/nr_hugepages
pool_before=$(cat "$pool")
give_back() { echo "$pool_before" >"$pool" 2>/dev/null || true; rm -f "$fio_file"; }
trap give_back EXIT
max_depth=$(printf '%s\n' "${depth_list[@]}" | sort -n | tail -1)
if ! echo $((pool_before + max_depth / 2 + 2)) >"$pool" 2>/dev/null; then
  echo "No hugetlb pages (needs root): fio_like is left out" >&2
  sides=(korvex fio_default)
fi

sectors() { awk -v d="$device" '$3 == d { print $10 }' /proc/diskstats; }

rate() {  # side depth -> MB/s
  case $1 in
    korvex)
      "$build/app/korvex-cli" --sustained "$size" --margin 0 --temp-path "$dir" --no-verify \
        --queue-depth "$2" --format json 2>/dev/null |
        python3 -c 'import json, sys; print(json.load(sys.stdin)["write"]["mb_per_s"])' ;;
    fio_*)
      local extra=()
      [ "$1" = fio_like ] && extra=(--fixedbufs --registerfiles --mem=mmaphuge)
      rm -f "$fio_file"
      fio --name=sustained --filename="$fio_file" --rw=write --bs=1M --direct=1 \
        --ioengine=io_uring --iodepth="$2" --size="$size" --fallocate=none "${extra[@]}" \
        --output-format=json 2>/dev/null |
        python3 -c 'import json, sys; print(json.load(sys.stdin)["jobs"][0]["write"]["bw_bytes"] / 1e6)'
      rm -f "$fio_file" ;;
  esac
}

results=$(mktemp)
for ((round = 1; round <= rounds; round++)); do
  for depth in "${depth_list[@]}"; do
    line="Q$depth round $round:"
    for ((i = 0; i < ${#sides[@]}; i++)); do
      side=${sides[(i + round) % ${#sides[@]}]}
      before=$(sectors)
      r=$(rate "$side" "$depth")
      reached=$(( ($(sectors) - before) * 512 / 1048576 ))
      echo "$depth $round $side $r" >>"$results"
      line+=$(printf '  %s %7.1f MB/s (%d MiB)' "$side" "$r" "$reached")
    done
    echo "$line"
  done
done
python3 - "$results" <<'PY'
import collections, statistics, sys
rates = collections.defaultdict(dict)
for line in open(sys.argv[1]):
    depth, round_, side, rate = line.split()
    rates[(int(depth), int(round_))][side] = float(rate)
for depth in sorted({d for d, _ in rates}):
    rounds = [r for (d, _), r in sorted(rates.items()) if d == depth]
    for side in ("fio_like", "fio_default"):
        if side not in rounds[0]:
            continue
        ratios = [r["korvex"] / r[side] for r in rounds]
        print(f"Q{depth}: median korvex/{side} {statistics.median(ratios):.3f} "
              f"[{min(ratios):.3f}-{max(ratios):.3f}]  (median MB/s: korvex "
              f"{statistics.median(r['korvex'] for r in rounds):.0f}, {side} "
              f"{statistics.median(r[side] for r in rounds):.0f})")
PY
rm -f "$results"
uptime
"$build/bench/korvex_sustained_bench" --benchmark_min_time=0.2
