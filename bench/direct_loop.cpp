// The plain reference for sequential direct reads: one O_DIRECT pread after another into a
// buffer of transparent huge pages (MADV_HUGEPAGE on a 2 MiB-aligned mapping), from the start of
// the file to its end and round again, for a time; prints the MB/s (1,000,000 bytes).
//   korvex_direct_loop FILE BLOCK_BYTES SECONDS
#include <fcntl.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s FILE BLOCK SECONDS\n", argv[0]);
    return 64;
  }
  const std::size_t block = std::strtoull(argv[2], nullptr, 10);
  const double seconds = std::atof(argv[3]);
  const int fd = open(argv[1], O_RDONLY | O_DIRECT);
  if (fd < 0) return std::perror("open"), 1;
  const off_t size = lseek(fd, 0, SEEK_END) / block * block;
  const std::size_t huge = 2 << 20, length = (block + huge - 1) / huge * huge;
  auto* area = static_cast<unsigned char*>(
      mmap(nullptr, length + huge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  auto* buffer = reinterpret_cast<unsigned char*>(
      (reinterpret_cast<std::uintptr_t>(area) + huge - 1) / huge * huge);
  madvise(buffer, length, MADV_HUGEPAGE);
  std::memset(buffer, 0, length);
  std::int64_t bytes = 0;
  off_t offset = 0;
  const double start = Now();
  double now = start;
  while (now - start < seconds) {
    if (pread(fd, buffer, block, offset) != static_cast<ssize_t>(block)) return std::perror("pread"), 1;
    bytes += block;
    offset = offset + static_cast<off_t>(block) >= size ? 0 : offset + block;
    now = Now();
  }
  std::printf("mbps=%.2f\n", bytes / (now - start) / 1e6);
  return 0;
}
