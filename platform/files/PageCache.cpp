#include "platform/files/PageCache.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>
#endif

#include "platform/os/Env.h"
#include "platform/os/FileName.h"
#include "platform/os/ScopedFd.h"

namespace korvex {

void DropFromPageCache(const std::string& name) {
  if (!NameFits(name)) return;
  Env& env = Env::Current();
  const ScopedFd file(env.Open(name.c_str(), {FileAccess::Read, FileSharing::Any}));
  if (!file) return;
  env.Flush(file.get());
  env.DropFromCache(file.get());
}

#ifdef _WIN32
// Windows tells no program which of a file's pages its cache holds.
std::optional<double> CachedFraction(const std::string&) { return std::nullopt; }
#else
// Opened without waiting, so a FIFO given as the test file can't hold the caller up.
std::optional<double> CachedFraction(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<double> fraction;
  struct stat info;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    const auto length = static_cast<std::size_t>(info.st_size);
    void* mapping = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
    if (mapping != MAP_FAILED) {
      const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
      std::vector<unsigned char> resident((length + page - 1) / page);
      if (::mincore(mapping, length, resident.data()) == 0) {
        std::size_t in_cache = 0;
        for (const unsigned char flags : resident) in_cache += flags & 1;
        fraction = static_cast<double>(in_cache) / static_cast<double>(resident.size());
      }
      ::munmap(mapping, length);
    }
  }
  ::close(fd);
  return fraction;
}
#endif

}  // namespace korvex
