#!/usr/bin/env bash
# CTest's set-up and clean-up of the fleet tests' hosts (fleet-fixture.sh): skipped (77) where
# they can't be made (not root, or no sshd, ansible-playbook, sudo or ip netns); `down` then checks that
# nothing of them is left: no namespace, loop device, mount, bridge or process.
#   fleet-hosts.sh up DIR | down DIR
set -euo pipefail
here="$(dirname "$0")"
action=$1 dir=$2
if [ "$(id -u)" -ne 0 ] || ! command -v ansible-playbook >/dev/null || [ ! -x /usr/sbin/sshd ] ||
   ! command -v sudo >/dev/null ||
   ! ip netns list >/dev/null 2>&1; then
  echo "fleet-hosts: skipped: needs root, ansible-playbook, sshd and ip netns"
  exit 77
fi
if [ "$action" = up ]; then
  # Host 2 capped at 20 MiB/s (measured uncached, so the cap shows), 3 down, 4 with a full drive,
  # 8 reached as a user that is not root (with a sudo rule); one more drive of 256 MiB that every
  # host has at /mnt/korvex-shared.
  exec bash "$here/fleet-fixture.sh" up 8 "$dir" --throttle 2:20971520 --down 3 --full 4 \
    --user 8 --shared 256
fi
tag=$(printf '%s' "$(realpath -m "$dir")" | sha1sum | cut -c1-5)
bash "$here/fleet-fixture.sh" down "$dir"
left=()
ip netns list | grep -q "^kvx${tag}-" && left+=("namespaces: $(ip netns list | grep -c "^kvx${tag}-")")
losetup -a | grep -q "$dir/" && left+=("loop devices: $(losetup -a | grep -c "$dir/")")
grep -q "$dir/" /proc/mounts && left+=("mounts")
ip link show "kvx${tag}br" >/dev/null 2>&1 && left+=("bridge kvx${tag}br")
pgrep -f "sshd.*$dir/" >/dev/null && left+=("sshd processes: $(pgrep -f "sshd.*$dir/" | wc -l)")
id "kvx${tag}u" >/dev/null 2>&1 && left+=("user kvx${tag}u")
[ -e "/etc/sudoers.d/kvx${tag}" ] && left+=("/etc/sudoers.d/kvx${tag}")
if [ ${#left[@]} -gt 0 ]; then
  echo "fleet-hosts: left after down: ${left[*]}" >&2
  exit 1
fi
echo "fleet-hosts: down, nothing left"
