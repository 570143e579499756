#!/bin/bash
# Loop devices for the sustained test that writes a device whole: each over a file (direct I/O),
# with a file system of its own or on one partition of it mounted when asked, all of them torn
# down together. State in DIR: NAME.loop (the device), NAME.mnt (the mount point).
#   loop_device.sh up DIR NAME SIZE [BACKING]  -> prints /dev/loopN, over DIR/NAME.img or BACKING
#   loop_device.sh mount DIR NAME [part|ro]    -> ext4 on the device (or on a partition that takes
#                                                 all of it but the first MiB), mounted at DIR/NAME.mnt
#                                                 (read-only with ro)
#   loop_device.sh down DIR                    -> unmounts, detaches and removes what DIR holds
set -u

up() {
  local dir=$1 name=$2 size=$3 backing=${4:-$1/$2.img}
  [ -e "$backing" ] || truncate -s "$size" "$backing" || return 1
  local loop
  loop=$(losetup --find --show --direct-io=on --partscan "$backing") || return 1
  echo "$loop" >"$dir/$name.loop"
  [ "$backing" = "$dir/$name.img" ] || echo "$backing" >"$dir/$name.backing"
  echo "$loop"
}

# An MBR with one Linux partition from sector 2048 to the end, told to the kernel by partx (the
# kernel's own scan is not always built in); the partition's node appears in /dev.
partition() {
  local loop=$1
  local sectors
  sectors=$(blockdev --getsz "$loop") || return 1
  /usr/bin/python3 - "$loop" "$sectors" <<'PY' || return 1
import struct, sys
mbr = bytearray(512)
mbr[446:462] = struct.pack("<B3sB3sII", 0, b"\0\0\0", 0x83, b"\0\0\0", 2048, int(sys.argv[2]) - 2048)
mbr[510:512] = b"\x55\xaa"
with open(sys.argv[1], "r+b") as device:
    device.write(mbr)
PY
  partx -a "$loop" 2>/dev/null || partx -u "$loop" || return 1
  for _ in $(seq 50); do [ -b "${loop}p1" ] && { echo "${loop}p1"; return 0; }; sleep 0.1; done
  echo "loop_device: ${loop}p1 did not appear" >&2
  return 1
}

mount_fs() {
  local dir=$1 name=$2 how=${3:-}
  local loop target options=rw
  loop=$(cat "$dir/$name.loop") || return 1
  target=$loop
  if [ "$how" = part ]; then target=$(partition "$loop") || return 1; fi
  [ "$how" = ro ] && options=ro
  mkfs.ext4 -q -F "$target" || return 1
  mkdir -p "$dir/$name.mnt" && mount -o "$options" "$target" "$dir/$name.mnt"
}

down() {
  local dir=$1 state loop mnt
  for state in "$dir"/*.loop; do
    [ -f "$state" ] || continue
    loop=$(cat "$state")
    mnt=${state%.loop}.mnt
    if mountpoint -q "$mnt"; then
      for _ in $(seq 50); do umount "$mnt" 2>/dev/null && break; sleep 0.1; done
      mountpoint -q "$mnt" && umount -l "$mnt"
    fi
    rmdir "$mnt" 2>/dev/null
    partx -d "$loop" 2>/dev/null
    losetup -d "$loop" 2>/dev/null
    rm -f "$state" "${state%.loop}.img" "${state%.loop}.backing"
  done
  return 0
}

case "${1:-}" in
  up) shift; up "$@" || exit 1 ;;
  mount) shift; mount_fs "$@" || exit 1 ;;
  down) shift; down "$1" ;;
  *) echo "usage: $0 up DIR NAME SIZE [BACKING] | mount DIR NAME [part] | down DIR" >&2; exit 64 ;;
esac
