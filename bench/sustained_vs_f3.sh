#!/usr/bin/env bash
# korvex-cli --sustained beside f3write + f3read (Debian's f3) on the same drives: the FUSE drives
# of tests/sustained/ (a fake-capacity one that wraps at 128 of 512 MiB, one that wraps at 32 of
# 128 MiB, one of 256 MiB with three flipped bits, a good one of 512 MiB) and a good ext4 on a
# loop device of 512 MiB. Each run gets a fresh drive; the time taken is the whole check's:
# korvex-cli's write, read and verify (a fill, QD1 unless told, JSON out) against f3write then
# f3read. The two take turns, the one to go first switched each round. Printed: each round with
# both verdicts (the bytes korvex-cli found good and its verdict, f3's sectors OK and lost) and
# whether they agree, then each drive's median of the per-round ratios korvex/f3. Root only.
#
#   bash bench/sustained_vs_f3.sh [--rounds N] [--drives "wrap512 ..."] [--depth Q] [--dir DIR]
#
#   --rounds N    rounds per drive (default 5)
#   --drives L    the drives, of wrap512 wrap128 flips good loop (default all)
#   --depth Q     korvex-cli's queue depth (default 1)
#   --dir DIR     where the drives are mounted (default a new folder under /tmp)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build="${KORVEX_BENCH_BUILD_DIR:-$here/build-bench}"
. "$here/bench/options.sh"
options=(--rounds rounds 5 --drives drives "wrap512 wrap128 flips good loop" --depth depth 1
  --dir dir "")
parse_options "$@"
read -ra drive_list <<<"$drives"
[ "$(id -u)" = 0 ] || { echo "sustained_vs_f3: the drives need root" >&2; exit 1; }

. "$here/scripts/packages.sh"
setup f3 fuse3 python3-fusepy liburing-dev libxxhash-dev cmake ninja-build g++ \
  nlohmann-json3-dev pkg-config
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEX_WITH_UI=OFF >/dev/null
cmake --build "$build" --parallel 4 --target korvex-cli >/dev/null

fixtures="$here/tests/sustained"
[ -n "$dir" ] || dir=$(mktemp -d /tmp/korvex-f3-XXXXXX)
mkdir -p "$dir"
mount_point="$dir/m"
loop_state="$dir/lt"
results="$dir/results.txt"
: >"$results"
down() {
  bash "$fixtures/fuse_mount.sh" down "$mount_point"
  bash "$fixtures/loop_throttle.sh" down "$loop_state"
}
trap down EXIT

# Mounts a fresh drive; prints where korvex-cli and f3 are to write.
up() {  # drive
  case $1 in
    wrap512) bash "$fixtures/fuse_mount.sh" up "$mount_point" --capacity 128M --apparent 512M \
               --beyond wrap >/dev/null ;;
    wrap128) bash "$fixtures/fuse_mount.sh" up "$mount_point" --capacity 32M --apparent 128M \
               --beyond wrap >/dev/null ;;
    flips) bash "$fixtures/fuse_mount.sh" up "$mount_point" --apparent 256M \
             --flip 1000000/3,52428800/0,209715200/7 >/dev/null ;;
    good) bash "$fixtures/fuse_mount.sh" up "$mount_point" --apparent 512M >/dev/null ;;
    # A throttle far above the disk's rate: the programs run outside its group anyway.
    loop) bash "$fixtures/loop_throttle.sh" up "$loop_state" 512M 100000000000 >/dev/null
          echo "$loop_state/mnt"; return ;;
  esac
  echo "$mount_point"
}

now() { date +%s%N; }

# korvex-cli's fill; prints "seconds good bad verdict". ext4 keeps some room for its own
# blocks, so a fill there leaves 8 MiB.
korvex() {  # drive path
  local margin=0 start end
  [ "$1" = loop ] && margin=8M
  start=$(now)
  "$build/app/korvex-cli" --sustained fill --margin "$margin" --queue-depth "$depth" \
    --temp-path "$2" --format json >"$dir/korvex.json" 2>/dev/null || true
  end=$(now)
  python3 - "$dir/korvex.json" "$start" "$end" <<'PY'
import json, sys
verify = json.load(open(sys.argv[1]))["verify"]
bad = verify["bytes_verified"] - verify["good"]
print((int(sys.argv[3]) - int(sys.argv[2])) / 1e9, verify["good"], bad, verify["verdict"])
PY
}

# f3write then f3read; prints "seconds sectors_ok sectors_lost sectors_overwritten".
f3() {  # path
  local start end
  start=$(now)
  f3write "$1" >/dev/null
  f3read "$1" >"$dir/f3read.txt"
  end=$(now)
  rm -f "$1"/*.h2w
  python3 - "$dir/f3read.txt" "$start" "$end" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
def sectors(label):
    match = re.search(label + r":.*\(([0-9]+) sectors\)", text)
    return int(match.group(1)) if match else 0
print((int(sys.argv[3]) - int(sys.argv[2])) / 1e9, sectors("Data OK"), sectors("Data LOST"),
      sectors("Overwritten"))
PY
}

for ((round = 1; round <= rounds; round++)); do
  for drive in "${drive_list[@]}"; do
    order=(korvex f3)
    ((round % 2 == 0)) && order=(f3 korvex)
    for side in "${order[@]}"; do
      path=$(up "$drive")
      if [ "$side" = korvex ]; then k=$(korvex "$drive" "$path"); else f=$(f3 "$path"); fi
      down
    done
    echo "$drive $round $k $f" >>"$results"
    # shellcheck disable=SC2086 # each side's figures, split into the arguments
    python3 - "$drive" "$round" $k $f <<'PY'
import sys
drive, round_ = sys.argv[1], sys.argv[2]
ks, good, bad, verdict = float(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]), sys.argv[6]
fs, ok, lost, overwritten = float(sys.argv[7]), *map(int, sys.argv[8:11])
# The same drive as f3 sees it: all good; a wrap with the same bytes good; or bad sectors, one
# flipped bit each (a 4 KiB sector to korvex-cli, 512 bytes to f3), in the same number.
if verdict == "good":
    agree = lost == 0
elif verdict == "wrap":
    agree = good == ok * 512 and overwritten > 0
else:
    agree = bad // 4096 == lost
print(f"{drive:8} round {round_}: korvex {ks:6.3f} s ({verdict}, good {good >> 20} MiB, bad {bad} B)"
      f"  f3 {fs:6.3f} s (OK {ok} sectors, lost {lost})  ratio {ks / fs:.3f}"
      f"  {'agree' if agree else 'DISAGREE'}")
PY
  done
done
python3 - "$results" <<'PY'
import collections, statistics, sys
ratios = collections.defaultdict(list)
times = collections.defaultdict(lambda: ([], []))
for line in open(sys.argv[1]):
    fields = line.split()
    ratios[fields[0]].append(float(fields[2]) / float(fields[6]))
    times[fields[0]][0].append(float(fields[2]))
    times[fields[0]][1].append(float(fields[6]))
for drive, values in ratios.items():
    k, f = times[drive]
    print(f"{drive:8} median korvex/f3 {statistics.median(values):.3f} "
          f"[{min(values):.3f}-{max(values):.3f}]  (median s: korvex {statistics.median(k):.3f}, "
          f"f3 {statistics.median(f):.3f})")
PY
uptime
