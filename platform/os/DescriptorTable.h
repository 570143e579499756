// A thread's own descriptor table. Threads of one process share one table, and a system call on
// a descriptor of a shared table takes a reference on its file (and, for a read, write or seek,
// the file's position lock), which a table that one thread uses alone does without: a few percent
// of a pass that reads a kilobyte.
#pragma once

namespace korvex {

// From now on the calling thread has a descriptor table of its own: a copy of the process's table
// as it stands, which no other thread sees, closed when the thread ends. Descriptors it opens
// later are its own alone, as those the other threads open later are theirs; so the thread hands
// none across. Where that fails (no memory for the copy, a sandbox that forbids it), or on Windows,
// whose handle table belongs to the process, the thread goes on with the table it had: slower, no
// different.
void TakeOwnDescriptorTable();

}  // namespace korvex
