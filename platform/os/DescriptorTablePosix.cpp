/*
 * Detaches the calling thread's descriptor table; unshare's result is dropped, as failure changes
 * nothing.
 */
#include <sched.h>

#include "platform/os/DescriptorTable.h"

namespace korvex {

void TakeOwnDescriptorTable() { unshare(CLONE_FILES); }

}  // namespace korvex
