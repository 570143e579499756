#!/usr/bin/env bash
# Every preset row of korvex-cli --profile (the engine's runner, korvex_profile_one) beside fio
# on one file, in alternating rounds, and one table of Korvex's ratio to fio per row and
# direction: rate, CPU time per I/O, latency mean and percentiles (p50, p99, p99.9), each the
# median of the rounds' own ratios (the range of the rate's beside it).
#
# In a round each tool runs once per row and direction, their order turned by one each round,
# so load from elsewhere falls on both alike. The tools: Korvex; fio with ioengine=io_uring,
# direct=1, the same bs, iodepth, numjobs and time_based runtime and its default buffers
# (--mem=malloc); and for the sequential rows fio --mem=mmaphuge too, whose huge-page buffers are
# Korvex's kind (it needs hugetlb pages: as root the script raises vm.nr_hugepages for the run
# and puts it back, else that column is left out). Korvex's latency runs from a transfer's
# queueing to the sight of its completion, so it is set against fio's lat (--lat_percentiles=1),
# not its default clat, whose p50 the table prints for reference. CPU per I/O is the whole
# process's user + system time (/usr/bin/time) over its I/Os, in microseconds (the same number
# as CPU seconds per million I/Os). QD is the transfers each worker kept in flight (Little's
# law: IOPS x mean latency / threads), the check that both kept the same queue.
#
#   bash bench/profile_compare.sh [--rounds N] [--seconds S] [--size MIB] [--dir DIR]
#                                 [--only ROWS] [--fio-options O] [--korvex-options O]
#                                 [--ab O] [--markdown]
#
#   --rounds N   rounds (default 3; --pairs is the same)
#   --seconds S  length of each run (default 3)
#   --size MIB   the test file, random bytes (default 1024)
#   --dir DIR    its folder (default build-bench/profile, on the project's own file system; it
#                must support O_DIRECT)
#   --only ROWS  only these rows, e.g. "RND4K_Q32T16 RND4K_Q1T1"
#   --dirs D     the directions (default "read write")
#   --fio-options O     more fio options, e.g. "--registerfiles=1 --fixedbufs=1"
#   --korvex-options O  korvex_profile_one's ring settings: --no-register, --batch, --poll,
#                --sqthread
#   --ab O       Korvex with the settings O as one more tool, and its ratio to plain Korvex
#   --markdown   the table in Markdown, for docs/measuring.md
#   --table RAW  runs nothing: the table of an earlier run's raw.tsv (with the --ab it had)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build="${KORVEX_BENCH_BUILD_DIR:-$here/build-bench}"
. "$here/bench/options.sh"
markdown=0
options=(--rounds rounds 3 --pairs rounds 3 --seconds seconds 3 --size size_mib 1024
         --dir dir "$build/profile" --only only "" --dirs dirs "read write"
         --fio-options fio_options "" --korvex-options korvex_options "" --ab ab ""
         --table table_of "")
flags=(--markdown set_markdown)
set_markdown() { markdown=1; }
parse_options "$@"
read -ra fio_extra <<<"$fio_options"
read -ra korvex_extra <<<"$korvex_options"
read -ra ab_extra <<<"$ab"

raw="$dir/raw.tsv"
if [ -n "$table_of" ]; then
  raw=$table_of
  rounds=0
else
  . "$here/scripts/packages.sh"
  setup fio time liburing-dev cmake ninja-build g++ libgtest-dev libbenchmark-dev nlohmann-json3-dev \
    pkg-config
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVEX_WITH_UI=OFF >/dev/null
  cmake --build "$build" --parallel 4 --target korvex_profile_one >/dev/null

  mkdir -p "$dir"
  file="$dir/test.bin"
  if [ "$(stat -c %s "$file" 2>/dev/null || echo 0)" -ne $((size_mib << 20)) ]; then
    head -c "$((size_mib << 20))" /dev/urandom >"$file"
    sync
  fi
  : >"$raw"
fi

# The rows of every preset (engine/profile/ProfileTests.cpp): name, block, depth, threads, kind.
rows=("SEQ1M_Q8T1 1048576 8 1 seq" "SEQ1M_Q1T1 1048576 1 1 seq" "SEQ128K_Q32T1 131072 32 1 seq"
      "SEQ1M_Q16T4 1048576 16 4 seq" "SEQ128K_Q64T4 131072 64 4 seq"
      "RND4K_Q32T1 4096 32 1 rnd" "RND4K_Q32T16 4096 32 16 rnd" "RND4K_Q64T16 4096 64 16 rnd"
      "RND4K_Q1T1 4096 1 1 rnd")

# fio --mem=mmaphuge takes hugetlb pages: ceil(depth x block / 2 MiB) + 1 per job, 40 for the
# deepest row here.
huge=1
hugetlb=/proc/sys/vm/nr_hugepages
pages_before=$(cat "$hugetlb")
if [ "$rounds" -gt 0 ] && [ "$pages_before" -lt 48 ]; then
  if [ -w "$hugetlb" ]; then
    trap 'echo "$pages_before" >"$hugetlb"' EXIT
    trap 'exit 130' INT TERM
    echo 48 >"$hugetlb"
  else
    huge=0
    echo "fio --mem=mmaphuge left out: no hugetlb pages (as root, echo 48 > $hugetlb)" >&2
  fi
fi

# The drive's statistics: sectors moved (fields 3 and 7) and discard time (field 15), which
# shows when a deletion elsewhere on the shared file system (mounted with -o discard) held the
# drive.
stat_file="/sys/class/block/$(basename "$(df --output=source "$dir" | tail -1)")/stat"
discard_ms() { if [ -r "$stat_file" ]; then awk '{ print $15 }' "$stat_file"; else echo 0; fi; }
sectors() { if [ -r "$stat_file" ]; then awk '{ printf "%.0f\n", $3 + $7 }' "$stat_file"; else echo 0; fi; }
# Waits up to 10 s until no other benchmark runs and the disk moves under 20 MB in 0.5 s; gives
# 1 when it went ahead anyway.
busy=0
quiet() {
  local i a b
  for ((i = 0; i < 20; i++)); do
    if ! pgrep -x fio >/dev/null && ! pgrep -f korvex_profile_one >/dev/null; then
      a=$(sectors)
      sleep 0.5
      b=$(sectors)
      if (((b - a) * 512 < 20000000)); then busy=0; return; fi
    else
      sleep 0.5
    fi
  done
  busy=1
}

# A run that failed (fio --mem=mmaphuge finds no free hugetlb page when another program holds
# them) is left out of its round, with its last line of output said.
failed() {
  echo "round $((round + 1)), $tool $name $direction failed: $(tail -1 <<<"$1")" >&2
}

# One run, a line of raw.tsv: row dir tool round iops cpu_us_per_io mean p50 p99 p999 clat_p50
# threads discard_ms busy load.
korvex() {  # tool name bs depth threads kind dir round settings...
  local tool=$1 name=$2 bs=$3 depth=$4 threads=$5 kind=$6 direction=$7 round=$8 out before
  shift 8
  quiet
  before=$(discard_ms)
  out=$(/usr/bin/time -f "time=%U+%S" "$build/bench/korvex_profile_one" "$file" "$bs" "$depth" \
    "$threads" "$kind" "$direction" "$seconds" "$@" 2>&1) || { failed "$out"; return; }
  python3 - "$name" "$direction" "$tool" "$round" "$out" $(($(discard_ms) - before)) "$threads" \
    "$busy" <<'PY' >>"$raw"
import os, re, sys
name, direction, tool, rnd, out, discard, threads, busy = sys.argv[1:9]
f = dict(re.findall(r"(\w+)=([\d.+]+)", out))
cpu = sum(float(x) for x in f["time"].split("+"))
print(name, direction, tool, rnd, f["iops"], cpu / float(f["ios"]) * 1e6, f["lat_mean_us"],
      f["p50_us"], f["p99_us"], f["p999_us"], "nan", threads, discard, busy,
      os.getloadavg()[0], sep="\t")
PY
}

fio_run() {  # tool name bs depth threads kind dir round
  local tool=$1 name=$2 bs=$3 depth=$4 threads=$5 kind=$6 direction=$7 round=$8 rw out before
  local mem=()
  [ "$tool" != fioH ] || mem=(--mem=mmaphuge)
  case "$kind$direction" in seqread) rw="read" ;; seqwrite) rw="write" ;; rndread) rw="randread" ;; *) rw="randwrite" ;; esac
  quiet
  before=$(discard_ms)
  out=$(/usr/bin/time -f "time=%U+%S" fio --name=p --filename="$file" --ioengine=io_uring --direct=1 \
    --rw=$rw --bs="$bs" --iodepth="$depth" --numjobs="$threads" --time_based --runtime="$seconds" \
    --group_reporting --lat_percentiles=1 --clat_percentiles=1 --randrepeat=0 --norandommap \
    --output-format=json "${mem[@]}" "${fio_extra[@]}" 2>&1) || { failed "$out"; return; }
  python3 - "$name" "$direction" "$tool" "$round" "$out" $(($(discard_ms) - before)) "$threads" \
    "$busy" <<'PY' >>"$raw"
import json, os, re, sys
name, direction, tool, rnd, out, discard, threads, busy = sys.argv[1:9]
cpu = sum(float(x) for x in re.search(r"time=([\d.]+\+[\d.]+)", out).group(1).split("+"))
job = json.loads(out[out.index("{"):out.rindex("}") + 1])["jobs"][0][direction]
lat, clat = job["lat_ns"], job["clat_ns"]
p = lambda h, k: h["percentile"][k] / 1e3
print(name, direction, tool, rnd, job["iops"], cpu / job["total_ios"] * 1e6, lat["mean"] / 1e3,
      p(lat, "50.000000"), p(lat, "99.000000"), p(lat, "99.900000"), p(clat, "50.000000"),
      threads, discard, busy, os.getloadavg()[0], sep="\t")
PY
}

for ((round = 0; round < rounds; round++)); do
  for row in "${rows[@]}"; do
    read -r name bs depth threads kind <<<"$row"
    [ -z "$only" ] || [[ " $only " == *" $name "* ]] || continue
    tools=(korvex fio)
    [ "$kind" != seq ] || [ "$huge" = 0 ] || tools+=(fioH)
    [ -z "$ab" ] || tools+=(ab)
    for direction in $dirs; do
      for ((i = 0; i < ${#tools[@]}; i++)); do
        tool=${tools[$(((i + round) % ${#tools[@]}))]}
        case "$tool" in
          korvex) korvex korvex "$name" "$bs" "$depth" "$threads" "$kind" "$direction" "$round" \
                    "${korvex_extra[@]}" ;;
          ab) korvex ab "$name" "$bs" "$depth" "$threads" "$kind" "$direction" "$round" \
                "${ab_extra[@]}" ;;
          *) fio_run "$tool" "$name" "$bs" "$depth" "$threads" "$kind" "$direction" "$round" ;;
        esac
      done
    done
  done
  echo "round $((round + 1)) of $rounds done $(date -u +%T), load $(cut -d' ' -f1-3 /proc/loadavg)" >&2
done

python3 - "$raw" "$markdown" "$ab" <<'PY'
import collections, math, statistics as st, sys
raw, markdown, ab = sys.argv[1], sys.argv[2] == "1", sys.argv[3]
cols = "name dir tool round iops cpu mean p50 p99 p999 cp50 threads discard busy load".split()
runs = [dict(zip(cols, line.rstrip("\n").split("\t"))) for line in open(raw) if line.strip()]
for r in runs:
    for k in cols[4:]:
        r[k] = float(r[k])
rows = collections.OrderedDict()
for r in runs:
    rows.setdefault((r["name"], r["dir"]), {}).setdefault(r["tool"], {})[r["round"]] = r
names = {"fio": "fio", "fioH": "fio mmaphuge", "korvex": "Korvex"}
header = ["row", "dir", "vs", "Korvex MB/s", "its MB/s", "rate [range]", "CPU us/IO k/it",
          "CPU", "mean", "p50", "p99", "p99.9", "QD k/it", "clat p50 us", "stalls", "busy"]
lines = []
for (name, direction), tools in rows.items():
    block = 4096 if name.startswith("RND") else (131072 if "128K" in name else 1048576)
    against = [(t, "korvex") for t in tools if t not in ("korvex", "ab")]
    if "ab" in tools:
        against.append(("korvex", "ab"))
    for other, mine in against:
        k, f = tools[mine], tools[other]
        pairs = [(k[x], f[x]) for x in f if x in k]
        if not pairs:
            continue
        ratio = lambda key: [a[key] / b[key] for a, b in pairs if b[key] > 0]
        med = lambda side, key: st.median(p[side][key] for p in pairs)
        rates = ratio("iops")
        qd = lambda side: st.median(p[side]["iops"] * p[side]["mean"] / 1e6 / p[side]["threads"]
                                    for p in pairs)
        cp50 = med(1, "cp50")
        vs = names.get(other, other) if mine == "korvex" else "Korvex (" + ab + " / plain)"
        lines.append([name.replace("_", " "), direction, vs, f"{med(0, 'iops') * block / 1e6:,.0f}",
                      f"{med(1, 'iops') * block / 1e6:,.0f}",
                      f"{st.median(rates):.3f} [{min(rates):.2f}-{max(rates):.2f}]",
                      f"{med(0, 'cpu'):.1f} / {med(1, 'cpu'):.1f}", f"{st.median(ratio('cpu')):.2f}",
                      f"{st.median(ratio('mean')):.3f}", f"{st.median(ratio('p50')):.3f}",
                      f"{st.median(ratio('p99')):.3f}", f"{st.median(ratio('p999')):.3f}",
                      f"{qd(0):.1f} / {qd(1):.1f}", "-" if math.isnan(cp50) else f"{cp50:,.1f}",
                      f"{sum(p[0]['discard'] >= 50 for p in pairs)}/{sum(p[1]['discard'] >= 50 for p in pairs)}",
                      f"{sum(int(p[0]['busy']) + int(p[1]['busy']) for p in pairs)}"])
loads = [r["load"] for r in runs]
print(f"{len(set(r['round'] for r in runs))} rounds; load average {min(loads):.1f} to {max(loads):.1f}, "
      f"median {st.median(loads):.1f}")
if markdown:
    print("| " + " | ".join(header) + " |")
    print("|" + "|".join("---" if i < 3 else "---:" for i in range(len(header))) + "|")
    for line in lines:
        print("| " + " | ".join(line) + " |")
else:
    widths = [max(len(str(x)) for x in col) for col in zip(header, *lines)]
    for line in [header] + lines:
        print("  ".join(str(x).ljust(w) if i < 3 else str(x).rjust(w) for i, (x, w) in enumerate(zip(line, widths))))
PY
