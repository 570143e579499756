#include "cli/modes/Profile.h"

#include <cstdio>

#include "cli/host/ExitStatus.h"
#include "cli/host/StandardOutput.h"
#include "cli/options/OptionTable.h"
#include "cli/options/ProfileOptions.h"
#include "engine/profile/ProfileRun.h"
#include "engine/results/RunFacts.h"
#include "helpers/HelperVarnask.h"
#include "platform/errors/Exceptions.h"
#include "platform/files/IoRing.h"
#include "platform/os/Interruption.h"
#include "platform/os/IoBuffer.h"
#include "platform/os/SystemError.h"
#include "reports/ProfileReport.h"

namespace korvex {
namespace {

constexpr const char* kBufferedHint =
    "Run with --buffered to measure through the page cache instead.";

// A line to standard output (checked: raises OutputError) or to standard error.
void Line(std::FILE* stream, const std::string& text) {
  if (stream == stdout) return WriteOutput(text + "\n");
  std::fprintf(stream, "%s\n", text.c_str());
  std::fflush(stream);
}

// The first line of a text run: what runs where, and how.
std::string Heading(const ProfileOptions& options, const ProfilePlace& place) {
  const ProfileRunInputs& run = options.run;
  const double seconds = static_cast<double>(run.settings.duration_nanos) / 1e9;
  char timing[96];
  std::snprintf(timing, sizeof timing, "%d %s of %g s", run.settings.passes,
                run.settings.passes == 1 ? "pass" : "passes", seconds);
  const std::string where = run.test_file.empty()
                                ? "a " + FormatSize(run.test_size) + " file made in " + place.path +
                                      " (" + place.file_system_type + "), read and written"
                                : place.path + " (" + place.file_system_type + "), read only";
  std::string name = run.profile->name;
  if (options.tests && run.profile->name == std::string("custom")) {
    name += " (" + RowList(*run.profile) + ")";
  }
  std::string heading = std::string("Profile ") + name + ": " +
                        (run.direct ? "direct I/O" : "buffered I/O") + " on " + where + ", " +
                        timing;
  if (run.settings.ramp_nanos > 0) {
    std::snprintf(timing, sizeof timing, " after a ramp of %g s",
                  static_cast<double>(run.settings.ramp_nanos) / 1e9);
    heading += timing;
  }
  // What the writes put in the file, for a file that is written.
  if (run.test_file.empty()) heading += "; data written: " + run.settings.data.Name();
  // The buffers' pages, as a probe of one huge page finds them: they are what sequential rows
  // compare by with fio (--mem=mmaphuge, or its default malloc).
  const bool huge = IoBuffer(IoBuffer::kHugePage).HugePages();
  heading += "; buffers in " +
             (huge ? std::string(IoBuffer::kHugePagesText)
                   : std::string("ordinary pages (") + IoBuffer::kOrdinaryPagesReason + ")");
  // The ring options, only when asked for: whether the system gave them the notes say.
  if (run.settings.queue.polled) heading += "; completions polled (--poll)";
  if (run.settings.queue.submission_thread) {
    heading += "; one kernel submission thread shared by the threads (--sqthread)";
  }
  return heading + "; " + kLatencyMeasured;
}

// The notes on what a test's rings were not given, each told once a run.
class RingNotes {
 public:
  void Tell(const RingFacts& rings) {
    const QueueFacts& queue = rings.queue;
    if (queue.registration_refused != 0 && !registration_) {
      registration_ = true;
      const bool file = !queue.registered_file, buffers = !queue.registered_buffer;
      const std::string what = file && buffers ? "the file and buffers"
                               : buffers       ? "the buffers"
                                               : "the file";
      const std::string costs = file && buffers ? "looks up the file and pins its pages"
                                : buffers       ? "pins its pages"
                                                : "looks up the file";
      const std::string fio = file && buffers ? "--registerfiles and --fixedbufs"
                              : buffers       ? "--fixedbufs"
                                              : "--registerfiles";
      Line(stderr, "Note: io_uring could not register " + what + " (" +
                       RegistrationRefusal(queue.registration_refused) + "), so each transfer " +
                       costs + ", as fio's do without " + fio + ".");
    }
    if (rings.polled_refused != 0 && !polled_) {
      polled_ = true;
      Line(stderr, "Note: --poll: the drive completes no polled transfers (" +
                       SystemMessage(rings.polled_refused) +
                       "), so completions come by interrupt, as without --poll.");
    }
    if (rings.thread_refused != 0 && !thread_) {
      thread_ = true;
      Line(stderr, "Note: --sqthread: the kernel gave no submission thread (" +
                       SystemMessage(rings.thread_refused) +
                       "), so each thread hands over its own transfers, as without --sqthread.");
    }
  }

 private:
  bool registration_ = false;
  bool polled_ = false;
  bool thread_ = false;
};

}  // namespace

int RunProfileCli(const std::vector<std::string>& arguments) {
  std::string error;
  const auto options = ParseProfileOptions(arguments, error);
  const auto usage_exit = UsageExit(options, error, "korvex-cli --profile", ProfileUsage());
  if (usage_exit) return *usage_exit;
  // Text and CSV print each row as its test ends; JSON prints one document at the end.
  std::vector<TestFigures> results;
  bool noted = false;
  RingNotes ring_notes;
  const int width = options->run.profile ? LabelWidth(*options->run.profile) : 20;
  const RunFacts facts = GatherRunFactsIn(options->run.test_file, options->run.temp_folder);
  const auto done = [&](const TestFigures& figures) {
    if (results.empty()) {
      if (options->format == OutputFormat::Text) Line(stdout, ProfileTableHeader(width));
      if (options->format == OutputFormat::Csv) Line(stdout, ProfileCsvHeader());
    }
    if (options->run.direct && !figures.huge_pages && !noted) {
      Line(stderr, std::string("Note: ") + IoBuffer::kOrdinaryPagesReason +
                       "; the buffers are in ordinary pages.");
      noted = true;
    }
    if (figures.rings) ring_notes.Tell(*figures.rings);
    for (const TestFigures& shown : ShownPhases(figures)) {
      if (options->format == OutputFormat::Text) Line(stdout, ProfileTableRow(shown, width));
      if (options->format == OutputFormat::Csv) Line(stdout, ProfileCsvRow(shown));
    }
    results.push_back(figures);
  };
  ExitStatus status;
  try {
    const auto starting = [&](const ProfilePlace& place) {
      Line(options->format == OutputFormat::Text ? stdout : stderr, Heading(*options, place));
    };
    RunProfile(options->run, starting, done);
    // A signal at the very end still counts: the user asked for the profile to stop.
    RaiseIfInterrupted();
  } catch (const EDirectIORefused&) {
    status = ShowFailure();
    Line(stderr, kBufferedHint);
  } catch (...) {
    status = ShowFailure();
    if (status.output_failed) return status.code;
  }
  if (options->format == OutputFormat::Json) {
    try {
      WriteOutput(ProfileJson(options->run, results, status.failure.error, facts, "korvex-cli"));
    } catch (...) {
      return ShowFailure().code;
    }
  }
  return status.code;
}

}  // namespace korvex
