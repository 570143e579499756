#!/usr/bin/env bash
# What a fleet costs against Ansible's own floor: for each N, N namespace hosts on this machine
# (tests/fleet/fleet-fixture.sh), then the wall time and peak memory of the floor playbook
# (fleet_floor.yml: one script task with the same test) and of `korvex-cli fleet`, and the fleet
# on one host for reference. Root only; the hosts are removed at the end, also on failure.
#   bench/fleet_bench.sh BUILD_DIR [N...]        (default 10 50 100 200)
#   bench/fleet_bench.sh BUILD_DIR --knobs [ROUNDS [N...]]   (default 3 rounds, 50 100)
# --knobs: on N hosts, korvex-cli fleet as it comes (forks min(N, 50), pipelining, ControlPersist
# 60 s, the free strategy) and with one setting changed at a time (forks N/2 or N, pipelining
# off, ControlPersist off, the linear strategy), the settings taken in turn within each round so
# that the machine's load hits them alike; per setting the median wall time and the median of
# its per-round ratios to the fleet as it comes.
# Memory: /usr/bin/time's peak RSS, that of the largest single process (ansible-playbook's main
# process, or korvex-cli fleet itself), not the sum over Ansible's forks and ssh.
set -euo pipefail
build=$(realpath "${1:?usage: fleet_bench.sh BUILD_DIR [N...] | --knobs [ROUNDS [N...]]}")
shift
knobs=0 rounds=3
if [ "${1:-}" = --knobs ]; then
  knobs=1
  shift
  if [ $# -gt 0 ]; then rounds=$1; shift; fi
fi
sizes=("$@")
if [ ${#sizes[@]} -eq 0 ]; then
  if ((knobs)); then sizes=(50 100); else sizes=(10 50 100 200); fi
fi
here=$(cd "$(dirname "$0")" && pwd)
fixture="$here/../tests/fleet/fleet-fixture.sh"
work=$(mktemp -d /tmp/korvex-fleet-bench.XXXXXX)
trap 'bash "$fixture" down "$work/hosts" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
strip -o "$work/korvex-cli" "$build/app/korvex-cli"
test=(--test-size 8M --passes 3 --no-write-test)

# "SECONDS PEAK_MB" of the command, its output in $work/last.log.
measure() {
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" >"$work/last.log" 2>&1 || true
  awk '{ printf "%s %.0f\n", $1, $2 / 1024 }' "$work/time"
}

# The median of the numbers on standard input.
median() {
  sort -g | awk '{ v[NR] = $1 } END { printf "%.3f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

if ((knobs)); then
  printf '%6s  %-22s %10s %10s %8s\n' hosts setting median_s ratio peak_MB
  for n in "${sizes[@]}"; do
    bash "$fixture" up "$n" "$work/hosts" >/dev/null
    forks=$((n < 50 ? n : 50))
    other_forks=$((forks == n ? n / 2 : n))
    # name | environment | fleet options
    settings=("as it comes||--forks $forks"
              "forks $other_forks||--forks $other_forks"
              "pipelining off|ANSIBLE_PIPELINING=False|--forks $forks"
              "ControlPersist off|ANSIBLE_SSH_ARGS=-C -o ControlMaster=no|--forks $forks"
              "strategy linear|ANSIBLE_STRATEGY=linear|--forks $forks")
    : > "$work/knobs"
    for ((round = 1; round <= rounds; round++)); do
      for ((k = 0; k < ${#settings[@]}; k++)); do
        IFS='|' read -r name environment options <<< "${settings[$k]}"
        # shellcheck disable=SC2086 # the options are words
        read -r seconds peak < <(measure env ${environment:+"$environment"} \
          "$build/app/korvex-cli" fleet -i "$work/hosts/inventory.ini" --korvex-cli "$work/korvex-cli" \
          $options --output "$work/out-$n-$round-$k" "${test[@]}")
        grep -q "^Fleet of $n hosts: $n with a result" "$work/last.log" ||
          echo "fleet_bench: $name, round $round: not every host gave a result" >&2
        echo "$round $k $seconds $peak" >> "$work/knobs"
      done
    done
    for ((k = 0; k < ${#settings[@]}; k++)); do
      IFS='|' read -r name _ _ <<< "${settings[$k]}"
      printf '%6s  %-22s %10s %10s %8s\n' "$n" "$name" \
        "$(awk -v k="$k" '$2 == k { print $3 }' "$work/knobs" | median)" \
        "$(awk -v k="$k" '$2 == 0 { base[$1] = $3 } $2 == k { t[$1] = $3 } END { for (r in t) print t[r] / base[r] }' "$work/knobs" | median)" \
        "$(awk -v k="$k" '$2 == k { print $4 }' "$work/knobs" | median)"
    done
    bash "$fixture" down "$work/hosts" >/dev/null
  done
  echo "$rounds rounds; load average $(cut -d' ' -f1-3 /proc/loadavg)"
  exit 0
fi

printf '%6s %10s %10s %12s %12s %10s\n' hosts up_s floor_s floor_peak_MB fleet_s fleet_peak_MB
for n in "${sizes[@]}"; do
  start=$(date +%s.%N)
  bash "$fixture" up "$n" "$work/hosts" >/dev/null
  up=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f", e - s }')
  forks=$((n < 50 ? n : 50))
  read -r floor floor_mb < <(measure env ANSIBLE_PIPELINING=True LC_ALL=C.UTF-8 \
    ansible-playbook -i "$work/hosts/inventory.ini" -f "$forks" -e "korvex_cli=$work/korvex-cli" \
    "$here/fleet_floor.yml")
  read -r fleet fleet_mb < <(measure "$build/app/korvex-cli" fleet -i "$work/hosts/inventory.ini" \
    --korvex-cli "$work/korvex-cli" --forks "$forks" --output "$work/out-$n" "${test[@]}")
  printf '%6s %10s %10s %12s %12s %10s\n' "$n" "$up" "$floor" "$floor_mb" "$fleet" "$fleet_mb"
  bash "$fixture" down "$work/hosts" >/dev/null
done
read -r one one_mb < <(bash "$fixture" up 1 "$work/hosts" >/dev/null &&
  measure "$build/app/korvex-cli" fleet -i "$work/hosts/inventory.ini" \
    --korvex-cli "$work/korvex-cli" --output "$work/out-1" "${test[@]}")
echo "one host: fleet ${one} s, peak ${one_mb} MB; load average $(cut -d' ' -f1-3 /proc/loadavg)"
