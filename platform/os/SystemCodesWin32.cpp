#include <windows.h>

#include "platform/os/SystemCodes.h"

namespace korvex {

const int kNotFound = ERROR_FILE_NOT_FOUND;
const int kPathNotFound = ERROR_PATH_NOT_FOUND;
const int kFileExists = ERROR_FILE_EXISTS;
const int kFolderExists = ERROR_ALREADY_EXISTS;  // what CreateDirectoryW gives
const int kIsFolder = ERROR_ACCESS_DENIED;       // what CreateFileW gives for a folder
const int kNotFolder = ERROR_DIRECTORY;
const int kSharingViolation = ERROR_SHARING_VIOLATION;
const int kDiskFull = ERROR_DISK_FULL;
const int kInvalidArgument = ERROR_INVALID_PARAMETER;
const int kInterrupted = -1;  // Windows calls are not interrupted by signals
const int kIsLink = ERROR_CANT_ACCESS_FILE;  // what Win32Env gives a no_follow open of a link
const int kNameTaken = ERROR_ALREADY_EXISTS;  // what CreateMutexW gives for a held name
const int kNameTooLong = ERROR_FILENAME_EXCED_RANGE;

int LastSystemError() { return static_cast<int>(GetLastError()); }
void SetLastSystemError(int code) { SetLastError(static_cast<DWORD>(code)); }

}  // namespace korvex
