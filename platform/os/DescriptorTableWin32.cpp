/*
 * Does nothing, so the thread keeps the process's handle table.
 */
#include "platform/os/DescriptorTable.h"

namespace korvex {

void TakeOwnDescriptorTable() {}

}  // namespace korvex
