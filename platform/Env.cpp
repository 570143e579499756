#include "platform/Env.h"

namespace korvex {

Env* Env::current_ = &Env::System();

}  // namespace korvex
