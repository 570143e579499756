#!/bin/bash
# A real kernel path with a slow drive: a loop device (direct I/O onto its backing file) with an
# ext4 on it, mounted, and a blkio cgroup that throttles the loop device. Run the program under
# test inside the cgroup:  loop_throttle.sh run DIR -- COMMAND...   (the cgroup holds only it)
#   loop_throttle.sh up DIR SIZE WRITE_BPS [READ_BPS]   -> mounts DIR/mnt; state in DIR/state
#   loop_throttle.sh run DIR -- COMMAND...              -> COMMAND inside the throttled cgroup
#   loop_throttle.sh down DIR                           -> unmounts, detaches, removes the cgroup
# cgroup v1 blkio (blkio.throttle.*_bps_device) where mounted; else cgroup v2 io.max. A v1
# throttle holds for I/O the cgroup's tasks issue themselves (direct I/O, reads, the writeback an
# fsync of theirs starts, seen at 20.8 MB/s for 20 MiB/s); background writeback by the kernel's
# flusher threads is not charged to a v1 group, so measure with direct I/O or a flush.
set -u
v1=/sys/fs/cgroup/blkio
v2=/sys/fs/cgroup/unified

up() {
  local dir=$1 size=$2 wbps=$3 rbps=${4:-0}
  mkdir -p "$dir/mnt" || return 1
  local name
  name="korvex_throttle_$$"
  truncate -s "$size" "$dir/backing.img" || return 1
  local loop
  loop=$(losetup --find --show --direct-io=on "$dir/backing.img") || { rm -f "$dir/backing.img"; return 1; }
  echo "loop=$loop" >"$dir/state"
  mkfs.ext4 -q -F -E lazy_itable_init=0,lazy_journal_init=0 "$loop" || { down "$dir"; return 1; }
  mount "$loop" "$dir/mnt" || { down "$dir"; return 1; }
  echo "mounted=1" >>"$dir/state"
  local majmin
  majmin=$(lsblk -dno MAJ:MIN "$loop" | tr -d ' ')
  if [ -f "$v1/blkio.throttle.write_bps_device" ]; then
    mkdir "$v1/$name" || { down "$dir"; return 1; }
    echo "cgroup=$v1/$name" >>"$dir/state"
    echo "$majmin $wbps" >"$v1/$name/blkio.throttle.write_bps_device"
    [ "$rbps" != 0 ] && echo "$majmin $rbps" >"$v1/$name/blkio.throttle.read_bps_device"
  else
    mkdir "$v2/$name" || { down "$dir"; return 1; }
    echo "cgroup=$v2/$name" >>"$dir/state"
    local line="$majmin wbps=$wbps"
    [ "$rbps" != 0 ] && line="$line rbps=$rbps"
    echo "$line" >"$v2/$name/io.max"
  fi
  echo "$dir/mnt on $loop ($majmin)"
}

run() {
  local dir=$1; shift; [ "${1:-}" = "--" ] && shift
  local cgroup
  cgroup=$(sed -n 's/^cgroup=//p' "$dir/state")
  # The subshell enters the cgroup, then becomes the command.
  ( echo "$BASHPID" >"$cgroup/cgroup.procs" && exec "$@" )
}

down() {
  local dir=$1
  [ -f "$dir/state" ] || return 0
  local loop cgroup
  loop=$(sed -n 's/^loop=//p' "$dir/state")
  cgroup=$(sed -n 's/^cgroup=//p' "$dir/state")
  if mountpoint -q "$dir/mnt"; then
    for _ in $(seq 50); do umount "$dir/mnt" 2>/dev/null && break; sleep 0.1; done
    mountpoint -q "$dir/mnt" && umount -l "$dir/mnt"
  fi
  [ -n "$loop" ] && losetup -d "$loop" 2>/dev/null
  if [ -n "$cgroup" ] && [ -d "$cgroup" ]; then
    # Tasks still inside go back to the root group first.
    local parent; parent=$(dirname "$cgroup")
    while read -r task; do echo "$task" >"$parent/cgroup.procs"; done <"$cgroup/cgroup.procs"
    rmdir "$cgroup"
  fi
  rm -f "$dir/backing.img" "$dir/state"
  rmdir "$dir/mnt" 2>/dev/null
  return 0
}

case "${1:-}" in
  up) shift; up "$@" || exit 1 ;;
  run) shift; run "$@" ;;
  down) shift; down "$@" ;;
  *) echo "usage: $0 up DIR SIZE WRITE_BPS [READ_BPS] | run DIR -- CMD... | down DIR" >&2; exit 64 ;;
esac
