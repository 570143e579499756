// The POSIX Env: each call is the system call it names and little more, since the measured loops
// go through it.
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "platform/os/Env.h"
#include "platform/os/UringQueue.h"

namespace korvex {
namespace {

int OpenFlags(const OpenRequest& request) {
  // Every descriptor is closed on exec, so no child process inherits an open file (or its lock).
  int flags = O_CLOEXEC;
  flags |= request.access == FileAccess::Read    ? O_RDONLY
           : request.access == FileAccess::Write ? O_WRONLY
                                                 : O_RDWR;
  if (request.creation == FileCreation::New) flags |= O_CREAT | O_EXCL;
  if (request.creation == FileCreation::ExistingOrNew) flags |= O_CREAT;
  if (request.append) flags |= O_APPEND;
  if (request.no_follow) flags |= O_NOFOLLOW;
  if (request.no_wait) flags |= O_NONBLOCK;
  if (request.direct) flags |= O_DIRECT;
  if (request.exclusive) flags |= O_EXCL;
  return flags;
}

FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::Regular;
  if (S_ISDIR(mode)) return FileKind::Folder;
  if (S_ISBLK(mode)) return FileKind::BlockDevice;
  if (S_ISLNK(mode)) return FileKind::SymbolicLink;
  return FileKind::Other;
}

void Describe(const struct stat& status, FileInfo& info) {
  info.kind = KindOf(status.st_mode);
  info.size = status.st_size;
  info.id = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
  info.links = status.st_nlink;
  info.own = status.st_uid == ::geteuid();
}

// The fraction of the open file's pages that mincore finds in the page cache.
int ResidentFraction(int fd, double& fraction) {
  struct stat status;
  if (::fstat(fd, &status) != 0) return -1;
  if (!S_ISREG(status.st_mode) || status.st_size <= 0) {
    errno = EINVAL;
    return -1;
  }
  const auto length = static_cast<std::size_t>(status.st_size);
  void* mapping = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
  if (mapping == MAP_FAILED) return -1;
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> resident((length + page - 1) / page);
  const int result = ::mincore(mapping, length, resident.data());
  const int error = errno;
  ::munmap(mapping, length);
  errno = error;
  if (result != 0) return -1;
  std::size_t in_cache = 0;
  for (const unsigned char flags : resident) in_cache += flags & 1;
  fraction = static_cast<double>(in_cache) / static_cast<double>(resident.size());
  return 0;
}

class PosixEnv final : public Env {
 public:
  // The sharing is a flock taken without waiting (shared among block files, exclusive for a
  // stream); one held by another opener reads as EWOULDBLOCK. A file this open made is removed
  // again when the lock fails.
  int Open(const char* path, const OpenRequest& request) override {
    const int fd = ::open(path, OpenFlags(request), request.owner_only ? 0600 : 0666);
    if (fd < 0 || request.sharing == FileSharing::Any) return fd;
    const int lock = request.sharing == FileSharing::Nobody ? LOCK_EX : LOCK_SH;
    if (::flock(fd, lock | LOCK_NB) == 0 || errno == ENOLCK || errno == EOPNOTSUPP ||
        errno == EINVAL) {
      return fd;
    }
    const int error = errno;
    ::close(fd);
    if (request.creation == FileCreation::New) ::unlink(path);
    errno = error;
    return -1;
  }
  std::int64_t Read(int fd, void* buffer, std::size_t count) override {
    return ::read(fd, buffer, count);
  }
  std::int64_t Write(int fd, const void* buffer, std::size_t count) override {
    return ::write(fd, buffer, count);
  }
  std::int64_t ReadAt(int fd, void* buffer, std::size_t count, std::int64_t offset) override {
    return ::pread(fd, buffer, count, offset);
  }
  std::int64_t WriteAt(int fd, const void* buffer, std::size_t count,
                       std::int64_t offset) override {
    return ::pwrite(fd, buffer, count, offset);
  }
  std::int64_t Seek(int fd, std::int64_t offset, int whence) override {
    return ::lseek(fd, offset, whence);
  }
  int Truncate(int fd, std::int64_t length) override { return ::ftruncate(fd, length); }
  int Describe(int fd, FileInfo& info) override {
    struct stat status;
    if (::fstat(fd, &status) != 0) return -1;
    korvex::Describe(status, info);
    return 0;
  }
  int Close(int fd) override { return ::close(fd); }
  int Lookup(const char* path, FileInfo& info) override {
    struct stat status;
    if (::stat(path, &status) != 0) return -1;
    korvex::Describe(status, info);
    return 0;
  }
  int LookupLink(const char* path, FileInfo& info) override {
    struct stat status;
    if (::lstat(path, &status) != 0) return -1;
    korvex::Describe(status, info);
    return 0;
  }
  int Remove(const char* path) override { return ::unlink(path); }
  int Rename(const char* from, const char* to) override { return std::rename(from, to); }
  int Flush(int fd) override { return ::fdatasync(fd); }
  // posix_fadvise gives the error number itself and leaves errno alone.
  int DropFromCache(int fd) override {
    const int error = ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    if (error == 0) return 0;
    errno = error;
    return -1;
  }
  int Residency(const char* path, double& fraction) override {
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    const int result = ResidentFraction(fd, fraction);
    const int error = errno;
    ::close(fd);
    errno = error;
    return result;
  }
  int MakeFolder(const char* path) override { return ::mkdir(path, 0777); }
  int ReadFolder(const char* path, std::vector<std::string>& names) override {
    names.clear();
    DIR* folder = ::opendir(path);
    if (folder == nullptr) return -1;
    // readdir gives nullptr at the end and on failure alike; only errno tells them apart.
    errno = 0;
    while (const dirent* entry = ::readdir(folder)) {
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
        names.emplace_back(entry->d_name);
      }
      errno = 0;
    }
    const int error = errno;
    ::closedir(folder);
    if (error == 0) return 0;
    errno = error;
    return -1;
  }

  int DeviceSize(int fd, std::uint64_t& size) override { return ::ioctl(fd, BLKGETSIZE64, &size); }
  // A unix socket bound to the abstract name: a NUL, then the key; its length says where it
  // ends. The name goes when the socket is closed or the process ends.
  int ReserveName(const std::string& key) override {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (key.size() + 1 > sizeof address.sun_path) {
      errno = ENAMETOOLONG;
      return -1;
    }
    key.copy(address.sun_path + 1, key.size());
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) return -1;
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + key.size());
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), length) == 0) return socket;
    const int error = errno;
    ::close(socket);
    errno = error;
    return -1;
  }

  std::unique_ptr<IoQueue> OpenQueue(unsigned depth, int fd, unsigned char* buffer,
                                     std::size_t size, const QueueOptions& options) override {
    return OpenUringQueue(depth, fd, buffer, size, options);
  }

  std::int64_t NowNanos() override {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
  }
};

}  // namespace

Env& Env::System() {
  static PosixEnv env;
  return env;
}

}  // namespace korvex
