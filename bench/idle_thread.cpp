// Preloaded into a program (LD_PRELOAD), starts one thread that sleeps for the program's whole
// life: what an idle thread beside the passes costs a single-threaded program, as the window's
// toolkit threads cost the window. For bench/thread_cost.sh.
#include <chrono>
#include <thread>

namespace {

const bool kStarted = [] {
  std::thread([] {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }).detach();
  return true;
}();

}  // namespace
