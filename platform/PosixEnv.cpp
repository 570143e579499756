// The real Env: each call is the system call of the same name and nothing more, since the
// measured loops go through it.
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "platform/Env.h"

namespace korvex {
namespace {

class PosixEnv final : public Env {
 public:
  // Every descriptor is closed on exec, so no child process inherits an open file (or its lock).
  int Open(const char* path, int flags, mode_t mode) override {
    return ::open(path, flags | O_CLOEXEC, mode);
  }
  ssize_t Read(int fd, void* buffer, std::size_t count) override {
    return ::read(fd, buffer, count);
  }
  ssize_t Write(int fd, const void* buffer, std::size_t count) override {
    return ::write(fd, buffer, count);
  }
  off_t Seek(int fd, off_t offset, int whence) override { return ::lseek(fd, offset, whence); }
  int Truncate(int fd, off_t length) override { return ::ftruncate(fd, length); }
  int Lock(int fd, int operation) override { return ::flock(fd, operation); }
  int Fstat(int fd, struct stat* result) override { return ::fstat(fd, result); }
  int Close(int fd) override { return ::close(fd); }
  int Stat(const char* path, struct stat* result) override { return ::stat(path, result); }
  int Lstat(const char* path, struct stat* result) override { return ::lstat(path, result); }
  int Unlink(const char* path) override { return ::unlink(path); }
  int Sync(int fd) override { return ::fdatasync(fd); }
  int Advise(int fd, off_t offset, off_t length, int advice) override {
    return ::posix_fadvise(fd, offset, length, advice);
  }
  int MakeFolder(const char* path, mode_t mode) override { return ::mkdir(path, mode); }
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

  int DeviceSize(int fd, std::uint64_t* size) override { return ::ioctl(fd, BLKGETSIZE64, size); }
  int BindName(const std::string& key) override {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (key.size() + 1 > sizeof address.sun_path) {
      errno = ENAMETOOLONG;
      return -1;
    }
    // An abstract name: a NUL, then the key; its length says where it ends.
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

  std::int64_t NowNanos() override {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
  }
};

}  // namespace

Env& Env::Posix() {
  static PosixEnv env;
  return env;
}

}  // namespace korvex
