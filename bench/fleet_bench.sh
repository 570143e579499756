#!/usr/bin/env bash
# What a fleet costs against Ansible's own floor: for each N, N namespace hosts on this machine
# (tests/fleet/fleet-fixture.sh), then the wall time and peak memory of the floor playbook
# (fleet_floor.yml: one script task with the same test) and of `korvex-cli fleet`, and the fleet
# on one host for reference. Root only; the hosts are removed at the end, also on failure.
#   bench/fleet_bench.sh BUILD_DIR [N...]        (default 10 50 100 200)
# Memory: /usr/bin/time's peak RSS, that of the largest single process (ansible-playbook's main
# process, or korvex-cli fleet itself), not the sum over Ansible's forks and ssh.
set -euo pipefail
build=$(realpath "${1:?usage: fleet_bench.sh BUILD_DIR [N...]}")
shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10 50 100 200)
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
