#include "platform/os/Env.h"

namespace korvex {

Env* Env::current_ = &Env::System();

}  // namespace korvex
