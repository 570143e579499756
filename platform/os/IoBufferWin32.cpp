/*
 * Allocates I/O buffers with VirtualAlloc, trying large pages first and falling back to ordinary
 * ones. The constructor throws if both fail, so a constructed buffer always owns memory for the
 * destructor to release.
 */
#include <windows.h>

#include <cstring>

#include "platform/errors/Exceptions.h"
#include "platform/os/IoBuffer.h"

namespace korvex {
namespace {

// Enables the Lock pages in memory right (SeLockMemoryPrivilege) in the process's token, which
// large pages need; false when the user doesn't hold it (AdjustTokenPrivileges then succeeds with
// ERROR_NOT_ALL_ASSIGNED), as by default.
bool LockPagesGranted() {
  HANDLE token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
    return false;
  }
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  // The last error is read straight after the adjustment, before CloseHandle could change it.
  const bool granted =
      LookupPrivilegeValueW(nullptr, L"SeLockMemoryPrivilege", &privileges.Privileges[0].Luid) &&
      AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
      GetLastError() == ERROR_SUCCESS;
  CloseHandle(token);
  return granted;
}

}  // namespace

const char* const IoBuffer::kHugePagesText = "large pages";
const char* const IoBuffer::kOrdinaryPagesReason =
    "Windows gave no large pages, which need the Lock pages in memory right, "
    "SeLockMemoryPrivilege";

IoBuffer::IoBuffer(std::size_t size) {
  // Rounds up: 3 MiB becomes 4 MiB, and 0 becomes one 2 MiB step below.
  size_ = (size + kHugePage - 1) / kHugePage * kHugePage;
  if (size_ == 0) size_ = kHugePage;
  // Asked once per process, at the first buffer; later ones reuse the answer.
  static const bool granted = LockPagesGranted();
  const SIZE_T large = GetLargePageMinimum();
  // MEM_LARGE_PAGES requires a size that is a multiple of the large-page minimum.
  if (granted && large != 0 && size_ % large == 0) {
    data_ = static_cast<unsigned char*>(
        VirtualAlloc(nullptr, size_, MEM_RESERVE | MEM_COMMIT | MEM_LARGE_PAGES, PAGE_READWRITE));
    huge_pages_ = data_ != nullptr;
  }
  // Also reached when the large-page attempt itself failed.
  if (data_ == nullptr) {
    data_ = static_cast<unsigned char*>(
        VirtualAlloc(nullptr, size_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  }
  if (data_ == nullptr) throw EOutOfMemory("Out of memory");
  std::memset(data_, 0, size_);
}

// MEM_RELEASE requires a size of 0 and frees the whole reservation.
IoBuffer::~IoBuffer() { VirtualFree(data_, 0, MEM_RELEASE); }

}  // namespace korvex
