// Records added to the end of a file that other processes may add to at the same time, such as
// a history of runs.
#pragma once

#include <string>

namespace korvex {

// Adds the record at the end of the file with one write on a descriptor opened to append,
// so the records of writers at the same time neither mix nor overwrite each other, then writes
// it through to the drive (Env::Flush). A missing file is made (mode 0666 less the umask on
// POSIX); what the file holds is never truncated; a symbolic link as the file itself, or anything
// but a regular file, is refused (OpenOwnFile of platform/FileCalls.h). Raises EFOpenError "Cannot open
// file "<absolute name>". <system message or reason>" when it can't be opened and
// EWriteError "Cannot write file "<absolute name>". <why>" when the write, the flush or the
// close fails. The file is closed on every path.
void AppendRecord(const std::string& name, const std::string& record);

// True when the name is a regular file whose last byte is not a line feed: a record added to it
// would continue its last line. False for a missing or empty file, and for one that can't be
// opened without waiting or read (AppendRecord then says what is wrong with it).
bool EndsInsideALine(const std::string& name);

}  // namespace korvex
