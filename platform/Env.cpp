#include "platform/Env.h"

namespace korvex {

Env* Env::current_ = &Env::Posix();

Env& Env::Current() { return *current_; }

}  // namespace korvex
