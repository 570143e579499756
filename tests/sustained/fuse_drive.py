#!/usr/bin/python3
"""A FUSE file system that behaves like a misbehaving drive, for testing a drive tester.

Every file's data lives on one simulated *device*: a linear address space handed out in chunks
(default 64 KiB) in the order the chunks are first written, lowest free chunk first (freed
chunks of removed or truncated files are reused). Device addresses are stored in one backing
file. On a fresh mount the first file written starts at device address 0, so for a single test
file its file offsets are the device addresses (os.getxattr(FILE, "user.fuse_drive.extents")
gives the mapping and os.getxattr(MOUNT, "user.fuse_drive.stats") the counters, as JSON).

Behaviours (any combination; SIZE takes K, M, G, T suffixes, 1024-based; RATE is SIZE per second):
  --capacity C --beyond wrap     a fake-capacity stick: device address a is stored at a mod C
  --capacity C --beyond zeros    writes past C are dropped, reads there give zeros
  --capacity C --beyond garbage  writes past C are dropped, reads give fixed pseudo-random bytes
  --capacity C --beyond enospc   writes past C fail with ENOSPC while statfs claims room (full early)
  --apparent A                   the size statfs reports (default: C, else the backing's free space)
  --write-steps max,128M=16M     write rate by bytes written since mount: unthrottled, then from
                                 128 MiB on 16 MiB/s (more steps: thermal throttling, recovery)
  --flip ADDR[/BIT],...          reads return the byte at ADDR with bit BIT (default 0) flipped
  --slow-read A:B=RATE           reads of device addresses in [A, B) at RATE (repeatable)
  --eio-read A:B / --eio-write A:B   transfers touching [A, B) fail with EIO (repeatable)
  --linear                       device address = file offset (one file, e.g. a loop device's
                                 backing: a fake-capacity *block device* with losetup)
  --direct-io                    every open bypasses the kernel's page cache (FOPEN_DIRECT_IO)
  --ro                           mounted read-only
Runs in the foreground until unmounted (fusermount -u MOUNT) or sent SIGTERM/SIGINT.
"""

import argparse
import errno
import heapq
import json
import os
import random
import stat
import sys
import time

import fusepy
from fusepy import FUSE, FuseOSError, Operations

UNITS = {"": 1, "K": 1 << 10, "M": 1 << 20, "G": 1 << 30, "T": 1 << 40}


def size(text):
    text = text.strip().upper().removesuffix("B").removesuffix("I")
    unit = text[-1:] if text[-1:] in UNITS and text[-1:] != "" else ""
    number = text[: len(text) - len(unit)] if unit else text
    return int(float(number) * UNITS[unit])


def rate(text):
    return None if text.strip().lower() in ("max", "0", "") else size(text)


def span(text):
    a, b = text.split(":")
    return size(a), size(b)


def write_steps(text):
    """'max,128M=16M,512M=80M' -> [(0, None), (128Mi, 16Mi), (512Mi, 80Mi)]."""
    steps = []
    for item in text.split(","):
        if "=" in item:
            start, value = item.split("=")
            steps.append((size(start), rate(value)))
        else:
            steps.append((0, rate(item)))
    steps.sort()
    if not steps or steps[0][0] != 0:
        steps.insert(0, (0, None))
    return steps


class Pacer:
    """Paces transfers like a drive of a given rate: each one ends n/rate after the previous.
    The gap between two requests up to SLACK seconds counts as busy time, so the round trip
    through the kernel does not slow the rate below the one asked for."""

    SLACK = 0.05

    def __init__(self):
        self.free_at = time.monotonic()

    def take(self, count, per_second):
        now = time.monotonic()
        if per_second is None:
            self.free_at = now
            return
        start = self.free_at if now - self.free_at < self.SLACK else now
        self.free_at = start + count / per_second
        if self.free_at > now:
            time.sleep(self.free_at - now)


class Node:
    def __init__(self, mode):
        now = time.time_ns()
        self.mode = mode
        self.size = 0
        self.chunks = {}  # file chunk index -> device chunk index
        self.times = [now, now, now]  # atime, mtime, ctime
        self.children = {} if stat.S_ISDIR(mode) else None


class Drive(Operations):
    use_ns = True

    def __init__(self, args):
        self.a = args
        self.chunk = args.chunk
        self.backing = os.open(args.backing, os.O_RDWR | os.O_CREAT | os.O_TRUNC, 0o600)
        self.root = Node(stat.S_IFDIR | 0o777)
        self.next_chunk = 0  # device chunks [0, next_chunk) were handed out once
        self.free = []  # a heap of freed device chunks
        self.used = 0  # device chunks in use
        self.steps = args.write_steps
        self.write_pacer = Pacer()
        self.read_pacer = Pacer()
        self.stats = {"bytes_written": 0, "bytes_read": 0, "writes": 0, "reads": 0,
                      "largest_write": 0, "largest_read": 0, "direct_opens": 0, "opens": 0,
                      "wrapped_bytes": 0, "dropped_bytes": 0, "flipped_reads": 0}
        if args.capacity and args.capacity % self.chunk:
            sys.exit("--capacity must be a multiple of --chunk")
        if args.apparent:
            self.apparent = args.apparent
        elif args.capacity:
            self.apparent = args.capacity
        else:
            facts = os.statvfs(os.path.dirname(os.path.abspath(args.backing)))
            self.apparent = facts.f_bavail * facts.f_frsize

    # ---- the tree -------------------------------------------------------------------------------
    def node(self, path):
        node = self.root
        for part in filter(None, path.split("/")):
            if node.children is None or part not in node.children:
                raise FuseOSError(errno.ENOENT)
            node = node.children[part]
        return node

    def parent(self, path):
        head, name = os.path.split(path.rstrip("/"))
        folder = self.node(head)
        if folder.children is None:
            raise FuseOSError(errno.ENOTDIR)
        return folder, name

    def release_chunks(self, node, first):
        for index in [i for i in node.chunks if i >= first]:
            device = node.chunks.pop(index)
            if not self.a.linear:
                heapq.heappush(self.free, device)
            self.used -= 1

    # ---- the device -----------------------------------------------------------------------------
    def device_chunk(self, node, index, allocate):
        device = node.chunks.get(index)
        if device is None and allocate:
            if (self.used + 1) * self.chunk > self.apparent:
                raise FuseOSError(errno.ENOSPC)
            if self.a.linear:
                device = index
                self.next_chunk = max(self.next_chunk, index + 1)
            else:
                device = heapq.heappop(self.free) if self.free else self.next_chunk
                if device == self.next_chunk:
                    self.next_chunk += 1
            node.chunks[index] = device
            self.used += 1
        return device

    def pieces(self, node, offset, count, allocate):
        """(device address, length, offset in the caller's data) for each chunk the span touches."""
        done = 0
        while done < count:
            at = offset + done
            index, inside = divmod(at, self.chunk)
            length = min(self.chunk - inside, count - done)
            device = self.device_chunk(node, index, allocate)
            yield (None if device is None else device * self.chunk + inside), length, done
            done += length

    def check_eio(self, spans, address, length):
        for a, b in spans:
            if address < b and address + length > a:
                raise FuseOSError(errno.EIO)

    def store(self, address, data):
        capacity = self.a.capacity
        if capacity and address + len(data) > capacity:
            if self.a.beyond == "enospc":
                raise FuseOSError(errno.ENOSPC)
            if self.a.beyond == "wrap":
                self.stats["wrapped_bytes"] += len(data)
                os.pwrite(self.backing, data, address % capacity)
            else:
                self.stats["dropped_bytes"] += len(data)
            return
        os.pwrite(self.backing, data, address)

    def load(self, address, length):
        capacity = self.a.capacity
        if capacity and address + length > capacity:
            if self.a.beyond == "wrap":
                return os.pread(self.backing, length, address % capacity)
            if self.a.beyond == "garbage":
                return garbage(address, length)
            return bytes(length)
        data = os.pread(self.backing, length, address)
        return data + bytes(length - len(data))

    def write_rate(self, written):
        current = None
        for start, value in self.steps:
            if written >= start:
                current = value
        return current

    def pace_write(self, count):
        # Splits the transfer where a step begins, so each part goes at its own rate.
        written = self.stats["bytes_written"]
        while count > 0:
            later = [s for s, _ in self.steps if s > written]
            part = min(count, later[0] - written) if later else count
            self.write_pacer.take(part, self.write_rate(written))
            written += part
            count -= part

    def pace_read(self, address, length):
        slowest = None
        for (a, b), value in self.a.slow_read:
            if address < b and address + length > a:
                slowest = value if slowest is None else min(slowest, value)
        self.read_pacer.take(length, slowest)

    # ---- operations -----------------------------------------------------------------------------
    def getattr(self, path, fh=None):
        node = self.node(path)
        used = len(node.chunks) * self.chunk
        return {"st_mode": node.mode, "st_nlink": 2 if node.children is not None else 1,
                "st_size": node.size if node.children is None else 4096,
                "st_blocks": used // 512, "st_blksize": self.chunk,
                "st_atime": node.times[0], "st_mtime": node.times[1], "st_ctime": node.times[2],
                "st_uid": os.getuid(), "st_gid": os.getgid()}

    def readdir(self, path, fh):
        return [".", ".."] + list(self.node(path).children)

    def mkdir(self, path, mode):
        folder, name = self.parent(path)
        if name in folder.children:
            raise FuseOSError(errno.EEXIST)
        folder.children[name] = Node(stat.S_IFDIR | mode)

    def rmdir(self, path):
        folder, name = self.parent(path)
        node = self.node(path)
        if node.children:
            raise FuseOSError(errno.ENOTEMPTY)
        del folder.children[name]

    def create(self, path, mode, fi=None):
        folder, name = self.parent(path)
        if name not in folder.children:
            folder.children[name] = Node(stat.S_IFREG | mode)
        return self.open(path, fi)

    def open(self, path, fi):
        self.node(path)
        self.stats["opens"] += 1
        if fi.flags & os.O_DIRECT:
            self.stats["direct_opens"] += 1
        if self.a.direct_io:
            fi.direct_io = 1
        return 0

    def unlink(self, path):
        folder, name = self.parent(path)
        node = self.node(path)
        if node.children is not None:
            raise FuseOSError(errno.EISDIR)
        self.release_chunks(node, 0)
        del folder.children[name]

    def rename(self, old, new):
        old_folder, old_name = self.parent(old)
        new_folder, new_name = self.parent(new)
        node = self.node(old)
        if new_name in new_folder.children:
            replaced = new_folder.children[new_name]
            if replaced.children is None:
                self.release_chunks(replaced, 0)
        new_folder.children[new_name] = node
        del old_folder.children[old_name]

    def truncate(self, path, length, fh=None):
        node = self.node(path)
        self.release_chunks(node, (length + self.chunk - 1) // self.chunk)
        node.size = length
        node.times[1] = node.times[2] = time.time_ns()

    def chmod(self, path, mode):
        node = self.node(path)
        node.mode = (node.mode & ~0o7777) | (mode & 0o7777)

    def chown(self, path, uid, gid):
        self.node(path)

    def utimens(self, path, times=None):
        node = self.node(path)
        now = time.time_ns()
        node.times[0], node.times[1] = times if times else (now, now)

    def write(self, path, data, offset, fi):
        node = self.node(path)
        count = len(data)
        pieces = list(self.pieces(node, offset, count, allocate=True))
        for address, length, at in pieces:
            self.check_eio(self.a.eio_write, address, length)
        self.pace_write(count)
        for address, length, at in pieces:
            self.store(address, data[at:at + length])
        node.size = max(node.size, offset + count)
        node.times[1] = node.times[2] = time.time_ns()
        self.stats["bytes_written"] += count
        self.stats["writes"] += 1
        self.stats["largest_write"] = max(self.stats["largest_write"], count)
        return count

    def read(self, path, count, offset, fi):
        node = self.node(path)
        count = max(0, min(count, node.size - offset))
        parts = []
        for address, length, at in self.pieces(node, offset, count, allocate=False):
            if address is None:  # a hole
                parts.append(bytes(length))
                continue
            self.check_eio(self.a.eio_read, address, length)
            self.pace_read(address, length)
            data = self.load(address, length)
            flips = [(f, bit) for f, bit in self.a.flip if address <= f < address + length]
            if flips:
                data = bytearray(data)
                for f, bit in flips:
                    data[f - address] ^= 1 << bit
                data = bytes(data)
                self.stats["flipped_reads"] += 1
            parts.append(data)
        self.stats["bytes_read"] += count
        self.stats["reads"] += 1
        self.stats["largest_read"] = max(self.stats["largest_read"], count)
        return b"".join(parts)

    def flush(self, path, fi):
        return 0

    def fsync(self, path, datasync, fi):
        return 0

    def release(self, path, fi):
        return 0

    def statfs(self, path):
        block = 4096
        blocks = self.apparent // block
        free = max(0, blocks - self.used * self.chunk // block)
        return {"f_bsize": block, "f_frsize": block, "f_blocks": blocks, "f_bfree": free,
                "f_bavail": free, "f_files": 1 << 20, "f_ffree": 1 << 20, "f_namemax": 255}

    def getxattr(self, path, name, position=0):
        node = self.node(path)
        if name == "user.fuse_drive.stats":
            value = dict(self.stats, device_chunks_used=self.used, next_chunk=self.next_chunk,
                         chunk=self.chunk, apparent=self.apparent, capacity=self.a.capacity)
        elif name == "user.fuse_drive.extents" and node.children is None:
            value = extents(node.chunks, self.chunk)
        else:
            raise FuseOSError(errno.ENODATA)
        return json.dumps(value).encode()

    def listxattr(self, path):
        return ["user.fuse_drive.stats", "user.fuse_drive.extents"]

    def destroy(self, path):
        if self.a.stats:
            with open(self.a.stats, "w") as out:
                json.dump(self.stats, out)
        os.close(self.backing)
        if not self.a.keep_backing:
            os.unlink(self.a.backing)


def extents(chunks, chunk):
    """[[file offset, device address, length], ...], runs of contiguous chunks merged."""
    runs = []
    for index in sorted(chunks):
        device = chunks[index]
        if runs and runs[-1][0] + runs[-1][2] == index * chunk and \
                runs[-1][1] + runs[-1][2] == device * chunk:
            runs[-1][2] += chunk
        else:
            runs.append([index * chunk, device * chunk, chunk])
    return runs


def garbage(address, length):
    """Bytes that depend only on their address, so two reads agree (a dead but stable cell):
    each 64 KiB of the device from a generator seeded with its index."""
    out = bytearray()
    first = address >> 16
    for block in range(first, (address + length + 0xFFFF) >> 16):
        out += random.Random(block).randbytes(1 << 16)
    start = address - (first << 16)
    return bytes(out[start:start + length])


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("mount")
    parser.add_argument("--backing", required=True, help="the file that holds the device's data")
    parser.add_argument("--keep-backing", action="store_true")
    parser.add_argument("--chunk", type=size, default=64 << 10)
    parser.add_argument("--capacity", type=size, default=0)
    parser.add_argument("--beyond", choices=["wrap", "zeros", "garbage", "enospc"], default="wrap")
    parser.add_argument("--apparent", type=size, default=0)
    parser.add_argument("--write-steps", type=write_steps, default=[(0, None)])
    parser.add_argument("--flip", default="")
    parser.add_argument("--slow-read", action="append", default=[])
    parser.add_argument("--eio-read", type=span, action="append", default=[])
    parser.add_argument("--eio-write", type=span, action="append", default=[])
    parser.add_argument("--linear", action="store_true")
    parser.add_argument("--direct-io", action="store_true")
    parser.add_argument("--ro", action="store_true")
    parser.add_argument("--stats", help="counters written here at unmount (JSON)")
    args = parser.parse_args()
    args.flip = [(size(f.split("/")[0]), int(f.split("/")[1]) if "/" in f else 0)
                 for f in filter(None, args.flip.split(","))]
    args.slow_read = [(span(s.split("=")[0]), rate(s.split("=")[1])) for s in args.slow_read]
    options = dict(foreground=True, nothreads=True, raw_fi=True, fsname="fuse_drive",
                   subtype="fuse_drive", default_permissions=True, big_writes=True,
                   max_write=1 << 20, max_read=1 << 20)
    if args.ro:
        options["ro"] = True
    FUSE(Drive(args), args.mount, **options)


if __name__ == "__main__":
    main()
