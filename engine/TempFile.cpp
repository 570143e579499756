/*
 * Clears the flag before removing, so a second Remove, such as the destructor's, does nothing.
 */
#include "engine/TempFile.h"

#include "platform/os/Env.h"

namespace korvex {

void TempFile::Remove() {
  if (!created_) return;
  created_ = false;
  Env::Current().Remove(name_.c_str());
}

}  // namespace korvex
