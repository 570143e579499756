// How a run measures beyond what its host's boxes give. The defaults are the plain run.
#pragma once

namespace korvex {

struct RunOptions {
  // Before every pass that reads the test file, its pages are dropped from the page cache
  // (outside the timed span); every copy and write pass writes its data through to the drive
  // before its close (inside the timed span). The rates are then the drive's, not the cache's.
  bool uncached = false;
};

}  // namespace korvex
