#!/usr/bin/env bash
# The profile tests (korvex-cli --profile's runner) side by side with fio on one file and the
# same settings, in alternating pairs: fio with ioengine=io_uring, direct=1, the same bs,
# iodepth, numjobs and time_based runtime. Per test and direction: the median IOPS of each, the
# median of the pairs' ratios, CPU time per I/O (user + system of the whole process, from
# /usr/bin/time), latency percentiles from the queueing of a transfer to the reap of its
# completion (fio's lat_percentiles: its lat runs from the same point, before the submitting
# call), the transfers kept in flight per worker (Little's law: IOPS x mean latency), the runs
# that met a stall of the drive (discards in flight for 50 ms or more) and Korvex's peak memory;
# then sequential direct reads against a plain O_DIRECT loop into a huge-page buffer
# (korvex_direct_loop).
#
#   bash bench/profile_compare.sh [--pairs N] [--seconds S] [--size MIB] [--dir DIR] [--only L]
#                                 [--fio-options O]
#
#   --pairs N    alternating pairs per test and direction (default 5)
#   --seconds S  length of each run (default 2)
#   --size MIB   the test file, random bytes (default 1024)
#   --dir DIR    its folder (default build-bench/profile, on the project's own file system;
#                it must support O_DIRECT)
#   --only L     only these tests, e.g. "RND4K_Q32T1 RND4K_Q1T1" (leaves out the plain loop)
#   --fio-options O  more fio options, e.g. "--registerfiles=1 --fixedbufs=1" (Korvex's ring
#                registers its file and buffers where the kernel allows)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build="${KORVEX_BENCH_BUILD_DIR:-$here/build-bench}"
. "$here/bench/options.sh"
options=(--pairs pairs 5 --seconds seconds 2 --size size_mib 1024 --dir dir "$build/profile"
         --only only "" --fio-options fio_options "")
parse_options "$@"
read -ra fio_extra <<<"$fio_options"

. "$here/scripts/packages.sh"
setup fio time liburing-dev cmake ninja-build g++ libgtest-dev libbenchmark-dev nlohmann-json3-dev \
  pkg-config
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEX_WITH_UI=OFF >/dev/null
cmake --build "$build" --parallel 4 --target korvex_profile_one korvex_direct_loop >/dev/null

mkdir -p "$dir"
file="$dir/test.bin"
if [ "$(stat -c %s "$file" 2>/dev/null || echo 0)" -ne $((size_mib << 20)) ]; then
  head -c "$((size_mib << 20))" /dev/urandom >"$file"
  sync
fi
raw="$dir/raw.txt"
: >"$raw"
# The drive's statistics: its discard time (field 15) shows when a deletion elsewhere on the
# shared file system (mounted with -o discard) held the drive, which then finishes nothing else.
stat_file="/sys/class/block/$(basename "$(df --output=source "$dir" | tail -1)")/stat"
discard_ms() { if [ -r "$stat_file" ]; then awk '{ print $15 }' "$stat_file"; else echo 0; fi; }

# One Korvex run: "korvex TEST DIR iops cpu_per_io_us p50 p99 p999 mean maxrss discard_ms threads".
korvex() {  # bs depth threads seq|rnd read|write name
  local out before
  before=$(discard_ms)
  out=$(/usr/bin/time -f "time=%U+%S" "$build/bench/korvex_profile_one" "$file" "$1" "$2" "$3" "$4" "$5" "$seconds" 2>&1)
  python3 - "$6" "$5" "$out" $(($(discard_ms) - before)) "$3" <<'PY' >>"$raw"
import sys, re
name, direction, out, discard, threads = sys.argv[1:6]
f = dict(re.findall(r"(\w+)=([\d.+]+)", out))
cpu = sum(float(x) for x in f["time"].split("+"))
print("korvex", name.replace(" ", "_"), direction, f["iops"], cpu / float(f["ios"]) * 1e6,
      f["p50_us"], f["p99_us"], f["p999_us"], f["lat_mean_us"], f["maxrss_kib"], discard, threads)
PY
}

# One fio run with the same shape.
fio_run() {  # bs depth threads seq|rnd read|write name
  local rw out before
  before=$(discard_ms)
  case "$4$5" in seqread) rw="read" ;; seqwrite) rw="write" ;; rndread) rw=randread ;; *) rw=randwrite ;; esac
  out=$(/usr/bin/time -f "time=%U+%S" fio --name=p --filename="$file" --ioengine=io_uring --direct=1 \
    --rw=$rw --bs="$1" --iodepth="$2" --numjobs="$3" --time_based --runtime="$seconds" \
    --group_reporting --lat_percentiles=1 --randrepeat=0 --norandommap --output-format=json "${fio_extra[@]}" 2>&1)
  python3 - "$6" "$5" "$out" $(($(discard_ms) - before)) "$3" <<'PY' >>"$raw"
import sys, json, re
name, direction, out, discard, threads = sys.argv[1:6]
cpu = sum(float(x) for x in re.search(r"time=([\d.]+\+[\d.]+)", out).group(1).split("+"))
job = json.loads(out[out.index("{"):out.rindex("}") + 1])["jobs"][0][direction]
pct = job["lat_ns"]["percentile"]
print("fio", name.replace(" ", "_"), direction, job["iops"], cpu / job["total_ios"] * 1e6,
      pct["50.000000"] / 1e3, pct["99.000000"] / 1e3, pct["99.900000"] / 1e3,
      job["lat_ns"]["mean"] / 1e3, 0, discard, threads)
PY
}

tests=("1048576 8 1 seq SEQ1M_Q8T1" "1048576 1 1 seq SEQ1M_Q1T1" "131072 32 1 seq SEQ128K_Q32T1"
       "4096 32 1 rnd RND4K_Q32T1" "4096 32 16 rnd RND4K_Q32T16" "4096 1 1 rnd RND4K_Q1T1")
for t in "${tests[@]}"; do
  read -r bs depth threads kind name <<<"$t"
  [ -z "$only" ] || [[ " $only " == *" $name "* ]] || continue
  for direction in read write; do
    for ((i = 0; i < pairs; i++)); do
      if ((i % 2 == 0)); then
        korvex "$bs" "$depth" "$threads" "$kind" "$direction" "$name"
        fio_run "$bs" "$depth" "$threads" "$kind" "$direction" "$name"
      else
        fio_run "$bs" "$depth" "$threads" "$kind" "$direction" "$name"
        korvex "$bs" "$depth" "$threads" "$kind" "$direction" "$name"
      fi
    done
  done
done
# Sequential direct reads against the plain loop, 1 MiB at depth 8 and 4 MiB at depth 1.
for ((i = 0; i < pairs && ${#only} == 0; i++)); do
  echo "loop SEQ1M_Q8T1 read $("$build/bench/korvex_direct_loop" "$file" 1048576 "$seconds" | cut -d= -f2)" >>"$raw"
  echo "loop SEQ4M_Q1T1 read $("$build/bench/korvex_direct_loop" "$file" 4194304 "$seconds" | cut -d= -f2)" >>"$raw"
  korvex 4194304 1 1 seq read SEQ4M_Q1T1
  fio_run 4194304 1 1 seq read SEQ4M_Q1T1
done

python3 - "$raw" "$pairs" <<'PY'
import sys, statistics as st
rows = [l.split() for l in open(sys.argv[1])]
def runs(tool, name, d):
    return [r for r in rows if r[0] == tool and r[1] == name and r[2] == d]
print(f"{'test':<14} {'dir':<5} {'korvex IOPS':>11} {'fio IOPS':>10} {'k/fio':>6} {'pairs':>13} "
      f"{'CPU us/IO k':>11} {'fio':>6} {'p50 k/fio':>9} {'p99 k/fio':>9} {'p99.9 k/fio':>11} "
      f"{'QD k':>5} {'fio':>5} {'stalls':>6} {'RSS MiB':>7}")
seen = []
for r in rows:
    if r[0] == "korvex" and (r[1], r[2]) not in seen:
        seen.append((r[1], r[2]))
for name, d in seen:
    k, f = runs("korvex", name, d), runs("fio", name, d)
    if not f:
        continue
    col = lambda rs, i: [float(x[i]) for x in rs]
    ratios = [a / b for a, b in zip(col(k, 3), col(f, 3))]
    med = lambda rs, i: st.median(col(rs, i))
    # Transfers in flight per worker, and the runs that met 50 ms or more of discards.
    depth = lambda rs: st.median(float(x[3]) * float(x[8]) / 1e6 / int(x[11]) for x in rs)
    stalls = lambda rs: sum(int(x[10]) >= 50 for x in rs)
    print(f"{name.replace('_', ' '):<14} {d:<5} {med(k,3):>11.0f} {med(f,3):>10.0f} {med(k,3)/med(f,3):>6.3f} "
          f"{st.median(ratios):>5.3f} [{min(ratios):.2f}-{max(ratios):.2f}] {med(k,4):>11.2f} {med(f,4):>6.2f} "
          f"{med(k,5)/med(f,5):>9.3f} {med(k,6)/med(f,6):>9.3f} {med(k,7)/med(f,7):>11.3f} "
          f"{depth(k):>5.1f} {depth(f):>5.1f} {stalls(k):>2}/{stalls(f):<3} {med(k,9)/1024:>7.1f}")
if not runs("loop", "SEQ1M_Q8T1", "read"):
    sys.exit()
print()
print(f"{'sequential read':<14} {'loop MB/s':>10} {'korvex MB/s':>11} {'k/loop':>6} {'fio MB/s':>9}")
for name, bs in (("SEQ1M_Q8T1", 1048576), ("SEQ4M_Q1T1", 4194304)):
    loop = st.median(float(r[3]) for r in runs("loop", name, "read"))
    kv = st.median(float(r[3]) * bs / 1e6 for r in runs("korvex", name, "read"))
    fv = st.median(float(r[3]) * bs / 1e6 for r in runs("fio", name, "read"))
    print(f"{name.replace('_', ' '):<14} {loop:>10.0f} {kv:>11.0f} {kv/loop:>6.3f} {fv:>9.0f}")
PY
