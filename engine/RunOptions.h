// How a run measures beyond what its host's boxes give. The defaults are the plain run.
#pragma once

namespace korvex {

struct RunOptions {
  // Before every pass that reads the test file, its pages are dropped from the page cache
  // (outside the timed span); every copy and write pass writes its data through to the drive
  // before its close (inside the timed span). The rates are then the drive's, not the cache's.
  bool uncached = false;
  // Before every pass that reads the test file (outside the timed span), how much of it is in
  // the page cache is measured and handed to the host with the pass's figures; hosts that don't
  // report it leave it off and the run doesn't map the file at every pass.
  bool measure_residency = false;
};

}  // namespace korvex
