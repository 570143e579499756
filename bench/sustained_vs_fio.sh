#!/usr/bin/env bash
# The sustained writer beside fio on the same file system and the same settings: sequential
# 1 MiB writes, direct, io_uring, the same queue depth, a fresh file each run (fio with
# --fallocate=none, as korvex-cli reserves nothing), taking turns pair by pair. Korvex runs with
# its sampling on (every completion timed) and --no-verify; its rate is bytes over the time to
# the last completion, fio's its write bandwidth. Prints each pair, the median of the ratios
# korvex/fio with their range, then the block making and checking per core
# (korvex_sustained_bench) to set beside the drive's rate.
#
#   bash bench/sustained_vs_fio.sh [--pairs N] [--size SIZE] [--depths "1 8"] [--dir DIR]
#
#   --pairs N     alternating pairs per queue depth (default 5)
#   --size SIZE   bytes each run writes, fio's form (default 2G)
#   --depths L    the queue depths (default "1 8")
#   --dir DIR     the folder (default build-bench/sustained, on the project's file system; it must
#                 take O_DIRECT)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build="${KORVEX_BENCH_BUILD_DIR:-$here/build-bench}"
. "$here/bench/options.sh"
options=(--pairs pairs 5 --size size 2G --depths depths "1 8" --dir dir "$build/sustained")
parse_options "$@"
read -ra depth_list <<<"$depths"

. "$here/scripts/packages.sh"
setup fio liburing-dev libxxhash-dev cmake ninja-build g++ libgtest-dev libbenchmark-dev \
  nlohmann-json3-dev pkg-config
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEX_WITH_UI=OFF >/dev/null
cmake --build "$build" --parallel 4 --target korvex-cli korvex_sustained_bench >/dev/null

mkdir -p "$dir"
fio_file="$dir/fio.bin"

korvex_rate() {  # depth -> MB/s
  "$build/app/korvex-cli" --sustained "$size" --margin 0 --temp-path "$dir" --no-verify \
    --queue-depth "$1" --format json 2>/dev/null |
    python3 -c 'import json, sys; print(json.load(sys.stdin)["write"]["mb_per_s"])'
}

fio_rate() {  # depth -> MB/s
  rm -f "$fio_file"
  fio --name=sustained --filename="$fio_file" --rw=write --bs=1M --direct=1 --ioengine=io_uring \
    --iodepth="$1" --size="$size" --fallocate=none --output-format=json 2>/dev/null |
    python3 -c 'import json, sys; print(json.load(sys.stdin)["jobs"][0]["write"]["bw_bytes"] / 1e6)'
  rm -f "$fio_file"
}

for depth in "${depth_list[@]}"; do
  ratios=()
  for ((pair = 1; pair <= pairs; pair++)); do
    k=$(korvex_rate "$depth")
    f=$(fio_rate "$depth")
    ratio=$(python3 -c "print(f'{$k / $f:.3f}')")
    ratios+=("$ratio")
    printf 'Q%-3s pair %d: korvex %8.1f MB/s  fio %8.1f MB/s  ratio %s\n' "$depth" "$pair" "$k" "$f" "$ratio"
  done
  python3 - "$depth" "${ratios[@]}" <<'PY'
import statistics, sys
depth, ratios = sys.argv[1], [float(r) for r in sys.argv[2:]]
print(f"Q{depth}: median korvex/fio {statistics.median(ratios):.3f} [{min(ratios):.3f}-{max(ratios):.3f}]")
PY
done
"$build/bench/korvex_sustained_bench" --benchmark_min_time=0.2
