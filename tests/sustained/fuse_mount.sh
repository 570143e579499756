#!/bin/bash
# Mounts and unmounts a fuse_drive.py file system with bounded waits.
#   fuse_mount.sh up MOUNT [fuse_drive options...]   -> prints the daemon's pid; exit 0 once mounted
#   fuse_mount.sh down MOUNT                          -> unmounts, ends the daemon, removes state
# State beside the mount point: MOUNT.pid, MOUNT.log and the backing file MOUNT.img (removed by
# the daemon at unmount unless --keep-backing). Root only (or a user allowed to use /dev/fuse).
set -u
here=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3   # Debian's python, which sees python3-fusepy
wait_tenths=${FUSE_WAIT_TENTHS:-100}   # 10 s

mounted() { mountpoint -q "$1" 2>/dev/null; }

# The daemon still runs: a zombie (ended, and its new parent not reaping it) does not count.
running() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null)
  [ -n "$state" ] && [ "${state#Z}" = "$state" ]
}

down() {
  local mnt=$1 pid=""
  [ -f "$mnt.pid" ] && pid=$(cat "$mnt.pid")
  # A file closed a moment ago may still be held (an io_uring lets go of its files after its
  # close): the unmount is busy until then, so it is tried again.
  for _ in $(seq "$wait_tenths"); do
    mounted "$mnt" || break
    fusermount -u "$mnt" 2>/dev/null || umount "$mnt" 2>/dev/null || sleep 0.1
  done
  if mounted "$mnt"; then fusermount -u -z "$mnt" 2>/dev/null || umount -l "$mnt"; fi
  if [ -n "$pid" ]; then
    for _ in $(seq "$wait_tenths"); do running "$pid" || break; sleep 0.1; done
    if running "$pid"; then
      kill -TERM "$pid"; sleep 1; running "$pid" && kill -KILL "$pid"
    fi
  fi
  rm -f "$mnt.pid" "$mnt.img"
  rmdir "$mnt" 2>/dev/null
  return 0
}

up() {
  local mnt=$1; shift
  mkdir -p "$mnt" || return 1
  if mounted "$mnt"; then echo "fuse_mount: $mnt is mounted already" >&2; return 1; fi
  setsid "$python" "$here/fuse_drive.py" "$mnt" --backing "$mnt.img" "$@" \
    >"$mnt.log" 2>&1 </dev/null &
  local pid=$!
  echo "$pid" >"$mnt.pid"
  for _ in $(seq "$wait_tenths"); do
    if mounted "$mnt"; then echo "$pid"; return 0; fi
    running "$pid" || break
    sleep 0.1
  done
  echo "fuse_mount: $mnt did not mount; log:" >&2
  cat "$mnt.log" >&2
  down "$mnt"
  return 1
}

case "${1:-}" in
  up) shift; up "$@" ;;
  down) shift; down "$1" ;;
  *) echo "usage: $0 up MOUNT [options] | down MOUNT" >&2; exit 64 ;;
esac
