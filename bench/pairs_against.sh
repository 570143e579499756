#!/usr/bin/env bash
# The pass pairs of this tree against those of another revision: korvex_phase_pairs of each build
# in turn, on one file, so a change of the engine or the platform shows in two ways: the paired
# korvex/loop ratio of each build (our layer's cost beyond its system calls; each build's bare
# loop makes that build's calls) and the new build's median rate over the old one's.
#
#   bash bench/pairs_against.sh REVISION [--runs N] [--rounds N] [--cpu N|any] [--dir DIR]
#
#   REVISION     the revision to compare with, e.g. main
#   --runs N     times each build runs each block size, taking turns (default 6)
#   --rounds N   pass pairs per phase in each run (default 10)
#   --cpu N      the CPU to pin the runs to (default 3), or "any"
#   --dir DIR    where the test file and the builds go (default a folder under /tmp)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/options.sh"
[ $# -ge 1 ] || { usage >&2; exit 64; }
revision=$1
shift
options=(--runs runs 6 --rounds rounds 10 --cpu cpu 3 --dir dir "")
parse_options "$@"
[ -n "$dir" ] || dir=$(mktemp -d /tmp/korvex-pairs-XXXXXX)
mkdir -p "$dir/old"
pin=()
[ "$cpu" = any ] || pin=(taskset -c "$cpu")

build() {  # source folder, build folder
  cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEX_WITH_UI=OFF \
    -DKORVEX_WITH_TESTS=OFF >/dev/null
  cmake --build "$2" --target korvex_phase_pairs >/dev/null
}
git -C "$here" archive "$revision" | tar -x -C "$dir/old"
build "$dir/old" "$dir/old/build"
build "$here" "$dir/new-build"

head -c $(( 64 * 1048576 )) /dev/urandom >"$dir/test.bin"
: >"$dir/old.txt"
: >"$dir/new.txt"
for _ in $(seq "$runs"); do
  for bs in 65536 1048576; do
    for side in old new; do
      binary="$dir/old/build/bench/korvex_phase_pairs"
      [ "$side" = new ] && binary="$dir/new-build/bench/korvex_phase_pairs"
      "${pin[@]}" "$binary" "$dir/test.bin" "$dir/write_test.tmp" "$bs" "$rounds" 64 |
        sed "s/^/$bs /" >>"$dir/$side.txt"
    done
  done
done

python3 - "$dir/old.txt" "$dir/new.txt" <<'PY'
import collections, statistics, sys
def load(name):
    pairs = collections.defaultdict(list)
    for line in open(name):
        bs, phase, _, korvex, loop = line.split()
        pairs[(phase, int(bs))].append((float(korvex), float(loop)))
    return pairs
old, new = load(sys.argv[1]), load(sys.argv[2])
print(f"{'phase':14}{'bs':>6}{'old k/loop':>12}{'new k/loop':>12}{'old MB/s':>10}{'new MB/s':>10}{'new/old':>9}")
for phase in ["stream-read", "block-read", "stream-copy", "block-copy", "stream-write", "block-write"]:
    for bs in (65536, 1048576):
        o, n = old[(phase, bs)], new[(phase, bs)]
        ratio = lambda rows: statistics.median(k / l for k, l in rows)
        rate = lambda rows: statistics.median(k for k, _ in rows)
        print(f"{phase:14}{bs // 1024:>5}K{ratio(o):12.3f}{ratio(n):12.3f}{rate(o):10.0f}{rate(n):10.0f}"
              f"{rate(n) / rate(o):9.3f}")
PY
rm -f "$dir/write_test.tmp"
