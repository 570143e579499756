#include "platform/ProcessId.h"

#include <unistd.h>

namespace korvex {

int ProcessId() { return static_cast<int>(getpid()); }

}  // namespace korvex
