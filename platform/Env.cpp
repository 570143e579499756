#include "platform/Env.h"

namespace korvex {

Env* Env::current_ = &Env::Posix();

}  // namespace korvex
