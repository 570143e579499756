// Preloaded into a program (LD_PRELOAD), starts one thread that sleeps for the program's whole
// life: what an idle thread beside the passes costs a single-threaded program, as the window's
// toolkit threads cost the window. With KORVEX_OWN_TABLE set, the program's own thread then
// takes a descriptor table of its own, which the sleeping thread no longer shares. For
// bench/thread_cost.sh.
#include <sched.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

const bool kStarted = [] {
  std::thread([] {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }).detach();
  if (std::getenv("KORVEX_OWN_TABLE") != nullptr) unshare(CLONE_FILES);
  return true;
}();

}  // namespace
