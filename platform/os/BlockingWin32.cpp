#include "platform/os/Blocking.h"

namespace korvex {

int WaitForTransfers(int /*fd*/) { return 0; }

}  // namespace korvex
