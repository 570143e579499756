// The Windows Env: each call is the Win32 call that does what it names, with names in UTF-16.
// A handle is the HANDLE's value, which Windows keeps within 32 bits.
#include <windows.h>
#include <winioctl.h>

#include <cstdint>
#include <map>
#include <mutex>

#include "platform/os/Env.h"
#include "platform/os/PortQueue.h"
#include "platform/os/SystemCodes.h"
#include "platform/os/Utf16.h"

namespace korvex {
namespace {

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd)); }

int Number(HANDLE handle) {
  if (handle == INVALID_HANDLE_VALUE) return -1;
  return static_cast<int>(reinterpret_cast<std::intptr_t>(handle));
}

std::uint64_t Join(DWORD high, DWORD low) { return (std::uint64_t{high} << 32) | low; }

// A reparse point (a symbolic link or a junction) is one only when opened as itself
// (FILE_FLAG_OPEN_REPARSE_POINT); a console or pipe is another kind. Windows has no owner check
// of the POSIX kind: every file counts as the user's own.
int Describe(HANDLE handle, FileInfo& info) {
  const DWORD type = GetFileType(handle);
  if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) {
    info = {};
    info.kind = FileKind::Other;
    return 0;
  }
  BY_HANDLE_FILE_INFORMATION details;
  if (!GetFileInformationByHandle(handle, &details)) return -1;
  const DWORD attributes = details.dwFileAttributes;
  info.kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? FileKind::SymbolicLink
              : (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0   ? FileKind::Folder
                                                               : FileKind::Regular;
  info.size = static_cast<std::int64_t>(Join(details.nFileSizeHigh, details.nFileSizeLow));
  info.id = {details.dwVolumeSerialNumber, Join(details.nFileIndexHigh, details.nFileIndexLow)};
  info.links = details.nNumberOfLinks;
  info.own = true;
  return 0;
}

// Describes what the name denotes through an open for no access at all, which a folder allows
// with backup semantics and which no share mode of another opener refuses.
int LookupWith(const char* path, DWORD flags, FileInfo& info) {
  const HANDLE handle = CreateFileW(Widen(path).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags,
                                    nullptr);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  const int result = Describe(handle, info);
  const DWORD error = GetLastError();
  CloseHandle(handle);
  SetLastError(error);
  return result;
}

// The share modes that each sharing grants the other openers of the file.
DWORD ShareMode(FileSharing sharing) {
  switch (sharing) {
    case FileSharing::Nobody:
      return 0;
    case FileSharing::BlockFiles:
      return FILE_SHARE_READ | FILE_SHARE_WRITE;
    default:
      return FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  }
}

DWORD Access(const OpenRequest& request) {
  const DWORD write = request.append ? FILE_APPEND_DATA : GENERIC_WRITE;
  return request.access == FileAccess::Read    ? GENERIC_READ
         : request.access == FileAccess::Write ? write
                                               : GENERIC_READ | write;
}

DWORD Disposition(FileCreation creation) {
  return creation == FileCreation::New             ? CREATE_NEW
         : creation == FileCreation::ExistingOrNew ? OPEN_ALWAYS
                                                   : OPEN_EXISTING;
}

// The FILE_FLAG_* of an open.
DWORD Flags(const OpenRequest& request) {
  return (request.no_follow ? FILE_FLAG_OPEN_REPARSE_POINT : 0) |
         (request.direct ? FILE_FLAG_NO_BUFFERING | FILE_FLAG_WRITE_THROUGH : 0) |
         (request.queued ? FILE_FLAG_OVERLAPPED : 0);
}

// A call that Windows has no counterpart for.
int NotSupported() {
  SetLastError(ERROR_NOT_SUPPORTED);
  return -1;
}

// A manual-reset event of the calling thread's own, for waiting on its positioned transfers.
struct ThreadEvent {
  HANDLE handle = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ~ThreadEvent() {
    if (handle != nullptr) CloseHandle(handle);
  }
};

// One transfer at `offset` on a handle opened queued (overlapped), waited for on the thread's
// event: the handle's own signal would serve one transfer at a time, and other threads transfer
// on the same handle at once. A read at the end of the file moves nothing.
std::int64_t Positioned(HANDLE file, bool write, void* buffer, std::size_t count,
                        std::int64_t offset) {
  static thread_local const ThreadEvent event;
  OVERLAPPED overlapped{};
  overlapped.Offset = static_cast<DWORD>(offset);
  overlapped.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  overlapped.hEvent = event.handle;
  const auto length = static_cast<DWORD>(count);
  const BOOL started = write ? WriteFile(file, buffer, length, nullptr, &overlapped)
                             : ReadFile(file, buffer, length, nullptr, &overlapped);
  DWORD done = 0;
  if ((started || GetLastError() == ERROR_IO_PENDING) &&
      GetOverlappedResult(file, &overlapped, &done, TRUE)) {
    return done;
  }
  return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
}

class Win32Env final : public Env {
 public:
  // Handles are not inherited by child processes. A no_follow open opens a reparse point as
  // itself and refuses it (kIsLink). owner_only has nothing to add: a file made here gets the
  // folder's inherited access list. no_wait has no meaning: opening a file never waits. A queued
  // open is remembered until its close, for the queues that reopen the file.
  int Open(const char* path, const OpenRequest& request) override {
    const int fd = OpenHandle(path, request);
    if (fd >= 0 && request.queued) {
      const std::lock_guard lock(queued_mutex_);
      queued_[fd] = {Access(request), Flags(request)};
    }
    return fd;
  }
  // A transfer takes at most 4 GiB - 1 bytes at a time; the callers move less.
  std::int64_t Read(int fd, void* buffer, std::size_t count) override {
    DWORD done = 0;
    if (ReadFile(HandleOf(fd), buffer, static_cast<DWORD>(count), &done, nullptr)) return done;
    return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  }
  std::int64_t Write(int fd, const void* buffer, std::size_t count) override {
    DWORD done = 0;
    if (!WriteFile(HandleOf(fd), buffer, static_cast<DWORD>(count), &done, nullptr)) return -1;
    return done;
  }
  std::int64_t ReadAt(int fd, void* buffer, std::size_t count, std::int64_t offset) override {
    return Positioned(HandleOf(fd), false, buffer, count, offset);
  }
  std::int64_t WriteAt(int fd, const void* buffer, std::size_t count,
                       std::int64_t offset) override {
    return Positioned(HandleOf(fd), true, const_cast<void*>(buffer), count, offset);
  }
  std::int64_t Seek(int fd, std::int64_t offset, int whence) override {
    const DWORD method = whence == SEEK_SET ? FILE_BEGIN : whence == SEEK_CUR ? FILE_CURRENT
                                                                              : FILE_END;
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    LARGE_INTEGER position;
    if (!SetFilePointerEx(HandleOf(fd), distance, &position, method)) return -1;
    return position.QuadPart;
  }
  int Truncate(int fd, std::int64_t length) override {
    FILE_END_OF_FILE_INFO end;
    end.EndOfFile.QuadPart = length;
    return SetFileInformationByHandle(HandleOf(fd), FileEndOfFileInfo, &end, sizeof end) ? 0 : -1;
  }
  int Describe(int fd, FileInfo& info) override { return korvex::Describe(HandleOf(fd), info); }
  int Close(int fd) override {
    {
      const std::lock_guard lock(queued_mutex_);
      queued_.erase(fd);
    }
    return CloseHandle(HandleOf(fd)) ? 0 : -1;
  }
  int Lookup(const char* path, FileInfo& info) override { return LookupWith(path, 0, info); }
  int LookupLink(const char* path, FileInfo& info) override {
    return LookupWith(path, FILE_FLAG_OPEN_REPARSE_POINT, info);
  }
  int Remove(const char* path) override { return DeleteFileW(Widen(path).c_str()) ? 0 : -1; }
  int Rename(const char* from, const char* to) override {
    return MoveFileExW(Widen(from).c_str(), Widen(to).c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : -1;
  }
  int Flush(int fd) override { return FlushFileBuffers(HandleOf(fd)) ? 0 : -1; }
  // Opening the file without buffering has the cache manager write out and drop what it caches
  // of it. (Wine keeps no cache of its own, so there this can't be seen.)
  int DropFromCache(int fd) override {
    wchar_t name[32768];
    const DWORD length = GetFinalPathNameByHandleW(HandleOf(fd), name, 32768, 0);
    if (length == 0 || length >= 32768) return -1;
    const HANDLE uncached =
        CreateFileW(name, GENERIC_READ, ShareMode(FileSharing::Any), nullptr, OPEN_EXISTING,
                    FILE_FLAG_NO_BUFFERING, nullptr);
    if (uncached == INVALID_HANDLE_VALUE) return -1;
    CloseHandle(uncached);
    return 0;
  }
  // Windows tells no program which of a file's pages its cache holds.
  int Residency(const char* /*path*/, double& /*fraction*/) override { return NotSupported(); }
  int MakeFolder(const char* path) override {
    return CreateDirectoryW(Widen(path).c_str(), nullptr) ? 0 : -1;
  }
  int ReadFolder(const char* path, std::vector<std::string>& names) override {
    names.clear();
    std::wstring pattern = Widen(path);
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW((pattern + L'*').c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return -1;
    do {
      const std::wstring name = entry.cFileName;
      if (name != L"." && name != L"..") names.push_back(Narrow(name));
    } while (FindNextFileW(search, &entry));
    const DWORD error = GetLastError();
    FindClose(search);
    if (error == ERROR_NO_MORE_FILES) return 0;
    SetLastError(error);
    return -1;
  }

  // Describe names no file a block device here, so nothing asks for a device's size.
  int DeviceSize(int /*fd*/, std::uint64_t& /*size*/) override { return NotSupported(); }
  // A mutex named in this session's namespace; it goes with the last handle to it, when the
  // handle is closed or the process ends.
  int ReserveName(const std::string& key) override {
    const std::wstring name = L"Local\\" + Widen(key);
    if (name.size() >= MAX_PATH) {
      SetLastError(kNameTooLong);
      return -1;
    }
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    if (mutex == nullptr) return -1;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
      CloseHandle(mutex);
      SetLastError(kNameTaken);
      return -1;
    }
    return Number(mutex);
  }

  // The buffer needs no registering: an unbuffered transfer locks its pages itself.
  std::unique_ptr<IoQueue> OpenQueue(unsigned depth, int fd, unsigned char* /*buffer*/,
                                     std::size_t /*size*/,
                                     const QueueOptions& /*options*/) override {
    QueuedOpen open;
    {
      const std::lock_guard lock(queued_mutex_);
      const auto found = queued_.find(fd);
      if (found == queued_.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
      }
      open = found->second;
    }
    return OpenPortQueue(depth, HandleOf(fd), open.access, open.flags);
  }

  // QueryPerformanceCounter's ticks in nanoseconds, whole seconds and the rest apart so that no
  // product overflows.
  std::int64_t NowNanos() override {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    const std::int64_t ticks = counter.QuadPart;
    return ticks / frequency_ * 1000000000 + ticks % frequency_ * 1000000000 / frequency_;
  }

 private:
  int OpenHandle(const char* path, const OpenRequest& request) {
    const HANDLE handle =
        CreateFileW(Widen(path).c_str(), Access(request), ShareMode(request.sharing), nullptr,
                    Disposition(request.creation), FILE_ATTRIBUTE_NORMAL | Flags(request),
                    nullptr);
    // A new file is no link: with anything at the name, CREATE_NEW fails already.
    if (handle == INVALID_HANDLE_VALUE || !request.no_follow ||
        request.creation == FileCreation::New) {
      return Number(handle);
    }
    FILE_ATTRIBUTE_TAG_INFO tag;
    if (GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) &&
        (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      CloseHandle(handle);
      SetLastError(kIsLink);
      return -1;
    }
    return Number(handle);
  }

  // What a queued open asked for, as its queues reopen the file.
  struct QueuedOpen {
    DWORD access = 0;
    DWORD flags = 0;
  };

  std::mutex queued_mutex_;  // a profile's threads open their queues at once
  std::map<int, QueuedOpen> queued_;
  std::int64_t frequency_ = [] {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
  }();
};

}  // namespace

Env& Env::System() {
  static Win32Env env;
  return env;
}

}  // namespace korvex
