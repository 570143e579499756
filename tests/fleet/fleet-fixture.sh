#!/usr/bin/env bash
# Test hosts for the fleet on this machine: network namespaces on one bridge, each with its own
# sshd (key auth only), host name and drive (an ext4 loop file system, mounted in a mount namespace
# of its own so every host has it at the same path), and an Ansible inventory that reaches them.
#
#   fleet-fixture.sh up N DIR [--drive-size MIB] [--throttle I[:BYTES_PER_S]]... [--down I]...
#                             [--full I]... [--shared MIB] [--user I]...
#   fleet-fixture.sh down DIR           everything `up` made, also after a failed up; twice is fine
#   fleet-fixture.sh partition DIR I    drop every packet of host I (nftables in its namespace)
#   fleet-fixture.sh heal DIR I         undo `partition`
#   fleet-fixture.sh status DIR         the hosts, their sshd and what is left of the fixture
#
# Hosts are numbered 1..N (N <= 250) and named h01.. in the inventory DIR/inventory.ini. A
# throttled host's drive is capped by a blkio throttle (cgroup v1; cgroup v2's io.max when v1 is
# not there) on its sshd, so on every session: only direct or flushed I/O is capped (page-cache
# write-back is not charged to the cgroup under v1). A down host has its namespace and address but
# no sshd (connection refused). A full host's drive is filled to its last MiB (a folder can still
# be made there; a test file can't). --shared makes one more ext4 file system that every host
# mounts at /mnt/korvex-shared (the same super block). A --user host is reached as a user of the
# fixture's own (kvx<tag>u, not root), who owns that host's drive and may become root through
# sudo (a rule in /etc/sudoers.d); `down` removes both.
# Needs root, iproute2, openssh-server, e2fsprogs, util-linux; nftables for partition; sudo for
# --user.
set -euo pipefail

readonly drive_mount=/mnt/korvex-drive
readonly shared_mount=/mnt/korvex-shared
readonly registry=/run/korvex-fleet-fixture   # one file per fixture that is up: its tag
readonly sshd=/usr/sbin/sshd
readonly max_hosts=250

die() { echo "fleet-fixture: $*" >&2; exit 1; }

# A short tag from the folder's absolute path, so two fixtures never share a name and `down`
# finds every name even when `up` died before writing anything.
tag_of() { # dir
  printf '%s' "$1" | sha1sum | cut -c1-5
}

# The fixture's names, from its tag.
set_names() { # dir
  dir=$(realpath -m "$1")
  tag=$(tag_of "$dir")
  bridge="kvx${tag}br"
  ns_prefix="kvx${tag}-"
  cg_v1="/sys/fs/cgroup/blkio/kvx${tag}"
  cg_v2="/sys/fs/cgroup/kvx${tag}"
  user="kvx${tag}u"
  sudoers="/etc/sudoers.d/kvx${tag}"
}

host_name() { # i n
  local width=${#2}
  ((width < 2)) && width=2
  printf "h%0${width}d" "$1"
}

# Runs "$@" up to `tries` times, `pause` seconds apart, until it succeeds.
retry() { # tries pause command...
  local tries=$1 pause=$2 i
  shift 2
  for ((i = 0; i < tries; i++)); do
    "$@" && return 0
    sleep "$pause"
  done
  return 1
}

tcp_open() { # ip port
  timeout 1 bash -c "exec 3<>/dev/tcp/$1/$2" 2>/dev/null
}

# The cgroup version that can throttle a block device here: v1 when blkio is mounted, else v2
# with the io controller.
cgroup_mode() {
  if [ -e /sys/fs/cgroup/blkio/blkio.throttle.read_bps_device ]; then
    echo v1
  elif grep -qw io /sys/fs/cgroup/cgroup.controllers 2>/dev/null; then
    echo v2
  else
    echo none
  fi
}

# The first 198.18.X.0/24 (the benchmarking range) that no interface of this machine is on.
# Called under the registry's lock.
free_subnet() {
  local start x k
  start=$((16#${tag:0:2}))
  for ((k = 0; k < 256; k++)); do
    x=$(((start + k) % 256))
    if ! ip -4 -o addr show | grep -q " 198\.18\.$x\." &&
       ! grep -qx "198.18.$x" "$registry"/*.subnet 2>/dev/null; then
      echo "198.18.$x"
      return 0
    fi
  done
  return 1
}

# One host: its drive, host key, namespace, link and sshd. Runs as a background job.
make_host() { # i
  local i=$1 name ns ip hdir loop veth cg_dir=""
  name=$(host_name "$i" "$n")
  trap 'echo "fleet-fixture: $name: failed: $BASH_COMMAND" >&2' ERR
  ns="${ns_prefix}$i"
  ip="$subnet.$((i + 1))"
  hdir="$dir/hosts/$name"
  veth="kvx${tag}v$i"
  mkdir -p "$hdir"
  local role=plain
  [[ " $down_hosts " == *" $i "* ]] && role=down
  [[ " $full_hosts " == *" $i "* ]] && role=full
  [[ " $user_hosts " == *" $i "* ]] && role=user
  [ -n "${throttle[$i]:-}" ] && role=throttled

  ssh-keygen -q -t ed25519 -N '' -C "$name" -f "$hdir/ssh_host_ed25519_key"
  truncate -s "${drive_mib}M" "$hdir/drive.img"
  # No blocks reserved for root: the full host must be full for root too.
  mkfs.ext4 -q -F -m 0 -L "$name" "$hdir/drive.img"
  loop=$(losetup --find --show "$hdir/drive.img")

  ip netns add "$ns"
  ip link add "$veth" type veth peer name eth0 netns "$ns"
  ip link set "$veth" master "$bridge" up
  ip -n "$ns" link set lo up
  ip -n "$ns" addr add "$ip/24" dev eth0
  ip -n "$ns" link set eth0 up

  if [ "$role" = throttled ]; then
    local bps=${throttle[$i]} devno
    devno=$(lsblk -dno MAJ:MIN "$loop" | tr -d ' ')
    if [ "$cgmode" = v1 ]; then
      cg_dir="$cg_v1-$i"
      mkdir -p "$cg_dir"
      echo "$devno $bps" > "$cg_dir/blkio.throttle.read_bps_device"
      echo "$devno $bps" > "$cg_dir/blkio.throttle.write_bps_device"
    else
      cg_dir="$cg_v2-$i"
      mkdir -p "$cg_dir"
      echo "$devno rbps=$bps wbps=$bps" > "$cg_dir/io.max"
    fi
  fi

  cat > "$hdir/sshd_config" <<EOF
ListenAddress $ip:22
HostKey $hdir/ssh_host_ed25519_key
PidFile $hdir/sshd.pid
AuthorizedKeysFile $dir/authorized_keys
PermitRootLogin prohibit-password
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
UseDNS no
# The keys live in the test folder, which may be under a world-writable one such as /tmp.
StrictModes no
# Ansible opens many sessions at once (forks, its control master, fetches).
MaxStartups 256:30:512
MaxSessions 64
Subsystem sftp internal-sftp
PrintMotd no
LogLevel VERBOSE
EOF
  cat > "$hdir/host.env" <<EOF
name=$name
ns=$ns
ip=$ip
loop=$loop
role=$role
cgroup=$cg_dir
EOF
  [ "$role" = down ] && return 0

  # The launcher joins the throttle's cgroup (before `ip netns exec`, which mounts a /sys of the
  # namespace's own without the cgroup folders), mounts the drive in its mount namespace only,
  # fills it for the full host, takes the host's name (in a UTS namespace of its own), then
  # becomes the sshd: sshd and all its sessions are in both.
  # shellcheck disable=SC2016 # expanded by the launcher's shell
  local inner='
    set -e
    hostname "$NAME"
    mount "$LOOP" "$DRIVE"
    if [ -n "$OWNER" ]; then chown "$OWNER" "$DRIVE"; fi
    if [ -n "$SHARED_LOOP" ]; then mount "$SHARED_LOOP" "$SHARED"; fi
    if [ -n "$FULL" ]; then
      fallocate -l "$(( $(stat -f -c "%a * %S" "$DRIVE") - 1048576 ))" "$DRIVE/filler"
      sync -f "$DRIVE"
    fi
    exec /usr/sbin/sshd -D -e -f "$CONF"'
  local full="" owner=""
  if [ "$role" = full ]; then full=1; fi
  if [ "$role" = user ]; then owner=$user; fi
  # shellcheck disable=SC2016 # expanded by the launcher's shell
  CG="$cg_dir" NS="$ns" NAME="$name" INNER="$inner" LOOP="$loop" FULL="$full" OWNER="$owner" \
  SHARED_LOOP="$shared_loop" DRIVE="$drive_mount" SHARED="$shared_mount" CONF="$hdir/sshd_config" \
  setsid sh -c '
    if [ -n "$CG" ]; then echo $$ > "$CG/cgroup.procs"; fi
    exec ip netns exec "$NS" unshare --mount --uts --propagation private sh -c "$INNER"
  ' </dev/null >>"$hdir/sshd.log" 2>&1 &
}

# A value of a host.env file.
host_field() { # file key
  sed -n "s/^$2=//p" "$1"
}

# up's exit: a failure takes down whatever was made.
take_down_failed_up() {
  local rc=$?
  if [ "$rc" -ne 0 ]; then
    echo "fleet-fixture: up failed, taking it down" >&2
    down_dir "$dir" || true
  fi
  exit "$rc"
}

up() {
  [ $# -ge 2 ] || die "usage: up N DIR [options]"
  n=$1
  if ! [[ "$n" =~ ^[0-9]+$ ]] || ((n < 1 || n > max_hosts)); then die "N must be 1..$max_hosts"; fi
  set_names "$2"
  shift 2
  drive_mib=64 shared_mib=0 down_hosts="" full_hosts="" user_hosts=""
  declare -gA throttle=()
  while [ $# -gt 0 ]; do
    case "$1" in
      --drive-size) drive_mib=$2; shift 2 ;;
      --throttle)
        local host_rate=$2 host rate
        host=${host_rate%%:*}; rate=10485760
        [[ "$host_rate" == *:* ]] && rate=${host_rate#*:}
        throttle[$host]=$rate; shift 2 ;;
      --down) down_hosts+=" $2"; shift 2 ;;
      --full) full_hosts+=" $2"; shift 2 ;;
      --shared) shared_mib=$2; shift 2 ;;
      --user) user_hosts+=" $2"; shift 2 ;;
      *) die "unknown option $1" ;;
    esac
  done
  down_hosts+=" " full_hosts+=" " user_hosts+=" "
  [ "$(id -u)" -eq 0 ] || die "needs root"
  for tool in "$sshd" ip mkfs.ext4 losetup ssh-keygen unshare setsid; do
    command -v "$tool" >/dev/null || die "missing $tool"
  done
  cgmode=$(cgroup_mode)
  if [ ${#throttle[@]} -gt 0 ] && [ "$cgmode" = none ]; then
    die "no cgroup can throttle a block device here (neither v1 blkio nor v2 io)"
  fi
  if [ -e "$dir" ] && [ -n "$(ls -A "$dir")" ]; then
    die "$dir is not empty (down it first)"
  fi

  # What an earlier fixture in this folder left (an up or down cut short) goes first.
  if ip netns list | grep -q "^${ns_prefix}[0-9]" || ip link show "$bridge" >/dev/null 2>&1 ||
     ip -o link show | grep -q ": kvx${tag}v[0-9]"; then
    echo "fleet-fixture: removing what an earlier fixture in $dir left" >&2
    down_dir "$dir" || die "cannot remove what an earlier fixture in $dir left"
  fi

  # From here on, a failure takes down whatever was made.
  trap take_down_failed_up EXIT
  mkdir -p "$dir" "$dir/hosts" "$registry" /run/sshd "$drive_mount"
  # The user hosts' user reads the keys and reaches the work root through it, and lists nothing.
  chmod 711 "$dir"
  exec 9>"$registry/.lock"
  flock -w 30 9 || die "registry lock busy"
  subnet=$(free_subnet) || die "no free 198.18.X.0/24"
  echo "$subnet" > "$registry/$tag.subnet"
  echo "$dir" > "$registry/$tag.dir"
  ip link add "$bridge" type bridge
  flock -u 9
  exec 9>&-
  sysctl -qw "net.ipv6.conf.$bridge.disable_ipv6=1" || true
  ip addr add "$subnet.1/24" dev "$bridge"
  ip link set "$bridge" up
  cat > "$dir/fixture.env" <<EOF
tag=$tag
n=$n
subnet=$subnet
bridge=$bridge
cgroup_mode=$cgmode
EOF

  mkdir -m 1777 "$dir/work"
  ssh-keygen -q -t ed25519 -N '' -C korvex-fleet-controller -f "$dir/id_ed25519"
  cp "$dir/id_ed25519.pub" "$dir/authorized_keys"
  chmod 644 "$dir/authorized_keys"
  if [ "$user_hosts" != " " ]; then
    command -v sudo >/dev/null || die "--user needs sudo"
    # "*": no password to log in with, yet not locked (sshd turns locked accounts away).
    useradd --system --no-create-home --home-dir "$dir/work" --shell /bin/sh -p "*" "$user"
    echo "$user ALL=(root) NOPASSWD: ALL" > "$sudoers.tmp"
    chmod 440 "$sudoers.tmp"
    visudo -cqf "$sudoers.tmp"
    mv "$sudoers.tmp" "$sudoers"
  fi
  shared_loop=""
  if ((shared_mib > 0)); then
    mkdir -p "$shared_mount"
    truncate -s "${shared_mib}M" "$dir/shared.img"
    mkfs.ext4 -q -F -m 0 -L shared "$dir/shared.img"
    shared_loop=$(losetup --find --show "$dir/shared.img")
    echo "shared_loop=$shared_loop" >> "$dir/fixture.env"
  fi

  # Hosts in parallel, a few at a time; every job's status counts.
  local i jobs_max=8 failed=0 pid
  local -a pids=()
  for ((i = 1; i <= n; i++)); do
    make_host "$i" > "$dir/hosts/make-$i.log" 2>&1 &
    pids+=($!)
    if ((${#pids[@]} >= jobs_max)); then
      wait "${pids[0]}" || failed=1
      pids=("${pids[@]:1}")
    fi
  done
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
  if ((failed)); then
    cat "$dir"/hosts/make-*.log >&2
    die "a host could not be made"
  fi
  rm -f "$dir"/hosts/make-*.log

  # Every running host's sshd answers (5 s each at most), then the controller's files.
  local name ip role
  : > "$dir/known_hosts"
  {
    echo "# The fixture's $n hosts (fleet-fixture.sh up $n $dir)."
    echo "[korvex_fleet]"
  } > "$dir/inventory.ini"
  for ((i = 1; i <= n; i++)); do
    name=$(host_name "$i" "$n")
    ip=$(host_field "$dir/hosts/$name/host.env" ip)
    role=$(host_field "$dir/hosts/$name/host.env" role)
    if [ "$role" != down ]; then
      if ! retry 100 0.05 tcp_open "$ip" 22; then
        sed "s/^/$name: /" "$dir/hosts/$name/sshd.log" >&2
        die "sshd of $name does not answer"
      fi
    fi
    echo "$ip $(cut -d' ' -f1,2 "$dir/hosts/$name/ssh_host_ed25519_key.pub")" >> "$dir/known_hosts"
    echo "$name ansible_host=$ip korvex_temp_path=$drive_mount/ korvex_fixture=$role$(
      [ "$role" = user ] && echo " ansible_user=$user")" >> "$dir/inventory.ini"
  done
  cat >> "$dir/inventory.ini" <<EOF

[korvex_fleet:vars]
ansible_user=root
ansible_python_interpreter=/usr/bin/python3
ansible_ssh_private_key_file=$dir/id_ed25519
# The hosts share this machine's /tmp with every other fixture's: their runs' work folders go to
# one of this fixture's own.
korvex_work_root=$dir/work
ansible_ssh_common_args='-o UserKnownHostsFile=$dir/known_hosts -o GlobalKnownHostsFile=/dev/null -o StrictHostKeyChecking=yes -o IdentitiesOnly=yes'
EOF
  if [ -n "$shared_loop" ]; then echo "korvex_shared_path=$shared_mount/" >> "$dir/inventory.ini"; fi
  trap - EXIT
  echo "fleet-fixture: $n hosts up on $bridge ($subnet.0/24); inventory $dir/inventory.ini"
}

# The processes in the fixture's namespaces, one "PID NAMESPACE" a line, from one look at /proc.
namespace_processes() { # namespaces...
  local ns inode
  local -A by_inode=()
  for ns in "$@"; do
    inode=$(stat -L -c %i "/run/netns/$ns" 2>/dev/null) && by_inode[$inode]=$ns
  done
  ((${#by_inode[@]})) || return 0
  find /proc -mindepth 3 -maxdepth 3 -path '/proc/[0-9]*/ns/net' -printf '%h %l\n' 2>/dev/null |
    while read -r path link; do
      [[ "$link" == net:\[*\] ]] || continue
      inode=${link#net:[}; inode=${inode%]}
      [ -n "${by_inode[$inode]:-}" ] && echo "${path#/proc/} ${by_inode[$inode]}"
    done | sed 's|/ns||'
}

# Ends every process in the namespaces (TERM, then KILL after 2 s) and waits for them to be
# gone, 5 s at most; all namespaces at once.
end_namespace_processes() { # namespaces...
  local k pids
  for ((k = 0; k < 50; k++)); do
    pids=$(namespace_processes "$@" | cut -d' ' -f1)
    [ -z "$pids" ] && return 0
    # shellcheck disable=SC2086
    if ((k < 20)); then kill -TERM $pids 2>/dev/null; else kill -KILL $pids 2>/dev/null; fi
    sleep 0.1
  done
  echo "fleet-fixture: processes outlived SIGKILL: $(namespace_processes "$@" | tr '\n' ' ')" >&2
  return 1
}

# The loop devices backed by the fixture's images, from one look at all of them.
fixture_loops() {
  losetup -l -n -O NAME,BACK-FILE 2>/dev/null |
    awk -v hosts="$dir/hosts/" -v shared="$dir/shared.img" \
      'index($2, hosts) == 1 || $2 == shared {print $1}'
}

down_dir() { # dir
  set_names "$1"
  local ns cg dev devs="" link k left=0
  local -a namespaces
  mapfile -t namespaces < <(ip netns list | awk '{print $1}' | grep "^${ns_prefix}[0-9]*$" || true)
  if ((${#namespaces[@]})); then
    end_namespace_processes "${namespaces[@]}" || left=1
    for ns in "${namespaces[@]}"; do ip netns delete "$ns" 2>/dev/null || true; done
  fi
  # A deleted namespace goes in the background, its links with it; a link still there is
  # deleted here (its peer goes with it), so the names are free for the next up at once.
  for link in $(ip -o link show | awk -F': ' '{print $2}' | sed 's/@.*//' | grep "^kvx${tag}v[0-9]*$" || true); do
    ip link delete "$link" 2>/dev/null || true
  done
  for cg in "$cg_v1"-* "$cg_v2"-*; do
    [ -d "$cg" ] || continue
    for ((k = 0; k < 50; k++)); do
      [ -z "$(cat "$cg/cgroup.procs" 2>/dev/null)" ] && break
      sleep 0.1
    done
    rmdir "$cg" 2>/dev/null || { echo "fleet-fixture: cannot remove $cg" >&2; left=1; }
  done
  # The drives were mounted only in the hosts' mount namespaces, which went with their last
  # process; a loop device still held is detached by the kernel when it is let go.
  for ((k = 0; k < 50; k++)); do
    devs=$(fixture_loops)
    [ -z "$devs" ] && break
    for dev in $devs; do losetup -d "$dev" 2>/dev/null || true; done
    sleep 0.1
  done
  devs=$(fixture_loops)
  if [ -n "$devs" ]; then
    echo "fleet-fixture: loop devices still attached: ${devs//$'\n'/ }" >&2
    left=1
  fi
  if ip link show "$bridge" >/dev/null 2>&1; then ip link delete "$bridge"; fi
  rm -f "$sudoers" "$sudoers.tmp"
  if id "$user" >/dev/null 2>&1; then userdel "$user" || left=1; fi
  rm -f "$registry/$tag.subnet" "$registry/$tag.dir"
  # The shared mount points go when no other fixture is up: removing a folder that another
  # fixture's hosts mount on would unmount it there.
  if [ -z "$(ls "$registry"/*.dir 2>/dev/null)" ]; then
    rmdir "$drive_mount" "$shared_mount" 2>/dev/null || true
    rm -f "$registry/.lock"
    rmdir "$registry" 2>/dev/null || true
  fi
  rm -rf "$dir/hosts"
  rm -f "$dir/shared.img" "$dir/fixture.env" "$dir/id_ed25519" "$dir/id_ed25519.pub" \
    "$dir/authorized_keys" "$dir/known_hosts" "$dir/inventory.ini"
  rm -rf "$dir/work"
  rmdir "$dir" 2>/dev/null || true
  return "$left"
}

down() {
  [ $# -eq 1 ] || die "usage: down DIR"
  [ "$(id -u)" -eq 0 ] || die "needs root"
  down_dir "$1"
}

# The fields of host I (1..N): name, ns, ip.
host_env() { # dir i
  set_names "$1"
  local -a files=("$dir"/hosts/h*/host.env)
  local f=${files[$(($2 - 1))]:-}
  if [ -z "$f" ] || [ ! -e "$f" ]; then die "no host $2 in $dir"; fi
  name=$(host_field "$f" name)
  ns=$(host_field "$f" ns)
  ip=$(host_field "$f" ip)
}

partition() { # dir i
  host_env "$@"
  ip netns exec "$ns" nft -f - <<'EOF'
table inet korvex_partition {
  chain input { type filter hook input priority -10; policy drop; }
  chain output { type filter hook output priority -10; policy drop; }
}
EOF
  echo "fleet-fixture: $name ($ip) partitioned"
}

heal() { # dir i
  host_env "$@"
  ip netns exec "$ns" nft delete table inet korvex_partition 2>/dev/null || true
  echo "fleet-fixture: $name ($ip) healed"
}

status() { # dir
  set_names "$1"
  local f
  [ -e "$dir/fixture.env" ] && cat "$dir/fixture.env"
  for f in "$dir"/hosts/h*/host.env; do
    [ -e "$f" ] || continue
    printf '%s %s %s %s processes=%s\n' "$(host_field "$f" name)" "$(host_field "$f" ip)" \
      "$(host_field "$f" role)" "$(host_field "$f" loop)" \
      "$(ip netns pids "$(host_field "$f" ns)" 2>/dev/null | wc -l)"
  done
  echo "namespaces: $(ip netns list | grep -c "^${ns_prefix}" || true)"
  echo "loop devices: $(losetup -a | grep -c "$dir/" || true)"
  echo "bridge: $(ip -br link show "$bridge" 2>/dev/null || echo none)"
}

case "${1:-}" in
  up) shift; up "$@" ;;
  down) shift; down "$@" ;;
  partition) shift; partition "$@" ;;
  heal) shift; heal "$@" ;;
  status) shift; status "$@" ;;
  *) sed -n '2,20p' "$0" >&2; exit 64 ;;
esac
