/*
 * Reads the command line of a drive profile into checked options and writes its usage. One table,
 * kOptions, drives both: ReadOptions fills a struct of raw texts from it, and the usage is built
 * from the same entries. The texts are then checked in steps that each stop at the first fault
 * with `error` set. The order counts, because the checks on the user's file and on the ring
 * options look at the tests that CheckTests has chosen.
 */
#include "cli/options/ProfileOptions.h"

#include <cerrno>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>

#include "cli/options/OptionTable.h"
#include "cli/options/ProfileRow.h"
#include "platform/values/SizeText.h"
#include "platform/os/Process.h"

namespace korvex {
namespace {

constexpr std::int64_t kMiB = std::int64_t{1} << 20;

// A size text (cli/options/SizeText.h) that is a whole number of MiB, at least one: direct I/O moves
// whole blocks.
std::optional<std::int64_t> ParseTestSize(const std::string& text) {
  const auto size = ParseSizeText(text);
  // A size of 1572864 bytes, 1.5 MiB, leaves a remainder of 524288 and is refused.
  if (!size || *size < kMiB || *size % kMiB != 0) return std::nullopt;
  return size;
}

// Seconds, a decimal number above 0 (or from 0, with `zero`) and at most an hour.
std::optional<std::int64_t> ParseDuration(const std::string& text, bool zero = false) {
  // strtod reports a number out of range through errno but doesn't clear it, so an old error would
  // otherwise refuse a good text.
  errno = 0;
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  // Written as negated comparisons so that "nan", for which every comparison is false, counts as
  // too low; `seconds < 0` would let it through.
  const bool low = zero ? !(seconds >= 0) : !(seconds > 0);
  // The empty text needs its own test: strtod gives 0 for it and stops at its end, which would
  // pass as a ramp of 0. A text with something after the number, such as "5s", stops short of the
  // end. Infinity fails the upper limit.
  if (text.empty() || *end != '\0' || errno != 0 || low || seconds > 3600) {
    return std::nullopt;
  }
  // In nanoseconds, so 0.5 becomes 500000000. An hour is 3.6e12, too much for 32 bits but far
  // within 64.
  return std::llround(seconds * 1e9);
}

std::optional<int> ParsePasses(const std::string& text) {
  // Four digits at most, so stoi can't throw and the upper limit of 9999 needs no test of its own.
  if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const int passes = std::stoi(text);
  // Catches 0, also when written as 0000.
  if (passes < 1) return std::nullopt;
  return passes;
}

// The command line's texts and flags before they are checked.
struct Inputs {
  std::string profile;
  std::vector<std::string> rows;
  // Empty both when --mix is left out and when it stands alone, so only the set of given names
  // tells the two apart.
  std::string mix;
  std::string test_file;
  std::string test_size;
  // Has no default in the table; ParseProfileOptions puts the system's folder here before the
  // arguments are read.
  std::string temp_path;
  std::string duration;
  std::string ramp;
  std::string passes;
  std::string data;
  std::string format;
  bool buffered = false;
  bool poll = false;
  bool sqthread = false;
  bool help = false;
  bool version = false;
};

using Option = CliOption<Inputs>;

// In the order of the usage.
const Option kOptions[] = {
    {.name = "--profile",
     .value = "[default|peak|real|nvme]",
     .help = "the tests, as listed above (default when left out)",
     .required = true,  // it is what makes the command line a profile's
     .optional_value = true,
     .text = &Inputs::profile},
    {.name = "--row",
     .value = "ROW",
     .help = "instead of a preset, a test of your own, again for more\n"
             "(the set is named custom): RND or SEQ, a block size in K\n"
             "or M, :Q depth T threads, then :read, :write or :mix[N]\n"
             "(N% reads; read then write when left out): RND16K:Q4T2,\n"
             "SEQ1M:Q8T1:write, RND4K:Q32T1:mix70",
     .list = &Inputs::rows},
    {.name = "--mix",
     .value = "[R]",
     .help = "each test reads and writes in one phase, R% of its\n"
             "transfers reads (default 70), instead of read then write",
     .optional_value = true,
     .text = &Inputs::mix},
    {.name = "--test-file",
     .value = "PATH",
     .help = "read tests only, on this file (it is never written)",
     .text = &Inputs::test_file},
    {.name = "--test-size",
     .value = "SIZE",
     .default_value = "1G",
     .help = "without --test-file: the size of the file made for the\n"
             "tests in the temp folder and removed at the end (default {})",
     .text = &Inputs::test_size},
    {.name = "--temp-path",
     .value = "FOLDER",
     .help = "where that file is made (default: $TMPDIR or /tmp)",
     .text = &Inputs::temp_path},
    {.name = "--duration",
     .value = "SECONDS",
     .default_value = "5",
     .help = "length of each pass (default {})",
     .text = &Inputs::duration},
    {.name = "--ramp",
     .value = "SECONDS",
     .default_value = "0",
     .help = "an unmeasured pass of this length before each test's\n"
             "first (default {})",
     .text = &Inputs::ramp},
    {.name = "--passes",
     .value = "N",
     .default_value = "5",
     .help = "passes per test and direction (default {})",
     .text = &Inputs::passes},
    {.name = "--data",
     .value = "KIND",
     .default_value = "random",
     .help = "what the writes put in the file: {} (default; no drive\n"
             "can compress it), zeros, or compressible:N (N% of each\n"
             "4 KiB zeros)",
     .text = &Inputs::data},
    {.name = "--buffered",
     .help = "through the page cache instead of direct I/O (O_DIRECT)",
     .flag = &Inputs::buffered},
    {.name = "--poll",
     .help = "tests deeper than Q1 poll for their completions instead\n"
             "of taking interrupts (io_uring IOPOLL; for drives with\n"
             "polled queues, such as NVMe with nvme.poll_queues set)",
     .flag = &Inputs::poll},
    {.name = "--sqthread",
     .help = "tests deeper than Q1 hand their transfers to one kernel\n"
             "thread shared by their threads (io_uring SQPOLL): for many\n"
             "threads on a drive with few queues; it keeps a CPU busy",
     .flag = &Inputs::sqthread},
    {.name = "--format",
     .value = "text|json|csv",
     .default_value = "text",
     .help = "{} (default), json or csv",
     .text = &Inputs::format},
    {.name = kVersion, .help = "the program's name and version", .flag = &Inputs::version},
    {.name = kHelp, .short_name = "-h", .help = "this text", .flag = &Inputs::help},
};

// The checked values of the texts, in the options' order; false with `error` set at the first
// that is wrong.
bool CheckValues(const Inputs& inputs, const std::set<std::string>& given, ProfileRunInputs& run,
                 std::string& error) {
  // An empty name means "no file" further on, so one typed as --test-file= must be stopped here,
  // or the run would go on as if the option had not been given.
  if (given.count("--test-file") != 0 && inputs.test_file.empty()) {
    error = "--test-file needs a file name";
    return false;
  }
  // The defaults pass through the same checks as typed texts, so a new default in the table has to
  // satisfy them.
  const auto size = ParseTestSize(inputs.test_size);
  if (!size) {
    error = "--test-size takes a whole number of MiB such as 256M or 1G, not " + inputs.test_size;
    return false;
  }
  const auto nanos = ParseDuration(inputs.duration);
  if (!nanos) {
    error = "--duration takes seconds above 0 and up to 3600, not " + inputs.duration;
    return false;
  }
  // `true` lets 0 through, which is the default and means no ramp; a pass, by contrast, can't last
  // 0 seconds.
  const auto ramp = ParseDuration(inputs.ramp, true);
  if (!ramp) {
    error = "--ramp takes seconds from 0 to 3600, not " + inputs.ramp;
    return false;
  }
  const auto passes = ParsePasses(inputs.passes);
  if (!passes) {
    error = "--passes takes a whole number from 1 to 9999, not " + inputs.passes;
    return false;
  }
  const auto data = ParseWrittenData(inputs.data);
  if (!data) {
    error = "--data is random, zeros or compressible:N (N from 0 to 100), not " + inputs.data;
    return false;
  }
  // Nothing is written to `run` until every text has passed, so a failed check leaves it as it
  // was.
  run.test_file = inputs.test_file;
  run.test_size = *size;
  run.temp_folder = inputs.temp_path;
  run.direct = !inputs.buffered;
  run.settings.duration_nanos = *nanos;
  run.settings.passes = *passes;
  run.settings.ramp_nanos = *ramp;
  run.settings.data = *data;
  run.settings.queue.polled = inputs.poll;
  run.settings.queue.submission_thread = inputs.sqthread;
  return true;
}

// The tests: the preset's, or the user's rows (a custom set), and with --mix every test that
// doesn't say its own transfers mixed. False with `error` set when they are wrong.
bool CheckTests(const Inputs& inputs, const std::set<std::string>& given, ProfileOptions& options,
                std::string& error) {
  std::optional<unsigned> mix;
  if (given.count("--mix") != 0) {
    // A bare --mix means 70% reads. The test below asks whether there is a value, not whether it
    // is zero: --mix 0 is valid.
    mix = inputs.mix.empty() ? 70u : ParseReadPercent(inputs.mix);
    if (!mix) {
      error = "--mix takes a percentage of reads from 0 to 100, not " + inputs.mix;
      return false;
    }
  }
  Profile profile;
  if (inputs.rows.empty()) {
    // --profile alone names the default profile.
    const std::string name = inputs.profile.empty() ? "default" : inputs.profile;
    const Profile* preset = FindProfile(name);
    if (preset == nullptr) {
      error = "--profile is default, peak, real or nvme, not " + name;
      return false;
    }
    if (!mix) {
      // The preset is used as it is, through FindProfile's pointer, and options.tests stays null.
      // Only a set that is changed or made here needs an owner.
      options.run.profile = preset;
      return true;
    }
    // A copy, because --mix changes the tests below and the preset must stay as it is.
    profile = *preset;
  } else {
    // A bare --profile is fine beside --row; only a preset's name clashes with it, since the two
    // would each name the tests.
    if (!inputs.profile.empty()) {
      error = "--row makes a set of its own: leave out the preset name " + inputs.profile;
      return false;
    }
    profile.name = "custom";
    for (const std::string& row : inputs.rows) {
      const auto test = ParseProfileRow(row, mix.value_or(70), error);
      if (!test) return false;
      profile.tests.push_back(*test);
    }
  }
  for (ProfileTest& test : profile.tests) {
    // A test that is read only, write only or already mixed keeps its own transfers. With --mix
    // 30, a row that reads and then writes becomes mixed at 30% reads, while one with :write
    // beside it stays a write test.
    if (mix && test.transfers == Transfers::ReadThenWrite) {
      test.transfers = Transfers::Mixed;
      test.read_percent = *mix;
    }
  }
  // options.tests owns the set and run.profile is a plain pointer into it. The set lives on the
  // heap, so the pointer stays good when the options are moved or copied, but a copy of `run`
  // alone must not outlive the last owner.
  options.tests = std::make_shared<const Profile>(std::move(profile));
  options.run.profile = options.tests.get();
  return true;
}

// What only the file a profile makes allows: a user's file is never written.
bool CheckUsersFile(const std::set<std::string>& given, const ProfileOptions& options,
                    std::string& error) {
  // Asks what was typed rather than what the texts hold: size, folder and data have values even
  // when they are left out.
  for (const char* option : {"--test-size", "--temp-path", "--data", "--mix"}) {
    if (given.count(option) != 0) {
      error = std::string(option) + " is for the file a profile makes: leave it out with --test-file";
      return false;
    }
  }
  for (const ProfileTest& test : options.run.profile->tests) {
    // ReadThenWrite passes, so presets and rows with no direction can go with a user's file. Rows
    // that ask for writes or a mix outright are refused.
    if (test.transfers != Transfers::Read && test.transfers != Transfers::ReadThenWrite) {
      error = "--row " + TestName(test) + " writes, and a --test-file is only read: make it :read";
      return false;
    }
  }
  return true;
}

// The ring options ask for what only direct I/O and queued tests have.
bool CheckRingOptions(const ProfileOptions& options, std::string& error) {
  const QueueOptions& queue = options.run.settings.queue;
  // Comes before the look at queue depths, so --poll with --buffered gets this message whatever
  // the tests are.
  if (queue.polled && !options.run.direct) {
    error = "--poll is for direct I/O, whose completions a drive can poll for: leave out "
            "--buffered";
    return false;
  }
  // One deeper test is enough, even if the others are Q1. With a single row RND4K:Q1T1 there is
  // none, and --poll is refused with the set named as "custom".
  const bool queued = std::ranges::any_of(options.run.profile->tests,
                                          [](const ProfileTest& test) { return test.queue_depth > 1; });
  for (const auto& [asked, option] : {std::pair{queue.polled, "--poll"},
                                      std::pair{queue.submission_thread, "--sqthread"}}) {
    if (asked && !queued) {
      error = std::string(option) + " is for tests deeper than Q1, and profile " +
              options.run.profile->name + " has none";
      return false;
    }
  }
  return true;
}

}  // namespace

// Looks for the name anywhere on the line without reading the table, so it can pick the parser
// before anything is checked. The "=" in the second form keeps longer names that start alike from
// matching.
bool IsProfileCommand(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument == "--profile" || argument.rfind("--profile=", 0) == 0) return true;
  }
  return false;
}

std::optional<ProfileOptions> ParseProfileOptions(const std::vector<std::string>& arguments,
                                                  std::string& error) {
  Inputs inputs;
  // Set before the read, so that a typed --temp-path replaces it.
  inputs.temp_path = SystemTempFolder();
  std::set<std::string> given;
  // The template argument is spelled out because the compiler can't deduce a span from a plain
  // array.
  if (!ReadOptions<Inputs>(kOptions, arguments, inputs, given, error)) return std::nullopt;
  ProfileOptions options;
  // Comes before help and version are looked at, so a wrong value is an error even next to --help.
  if (!CheckValues(inputs, given, options.run, error)) return std::nullopt;
  options.help = inputs.help;
  options.version = inputs.version;
  // run.profile has not been set at this point, so callers must look at `help` and `version`
  // before they use the run.
  if (options.help || options.version) return options;
  if (!CheckTests(inputs, given, options, error)) return std::nullopt;
  const auto format = ParseOutputFormat(inputs.format, error);
  if (!format) return std::nullopt;
  options.format = *format;
  // A user's file brings rules of its own; they read run.profile and so must follow CheckTests.
  if (!options.run.test_file.empty() && !CheckUsersFile(given, options, error)) {
    return std::nullopt;
  }
  if (!CheckRingOptions(options, error)) return std::nullopt;
  return options;
}

std::string PresetList() {
  std::string list;
  for (const Profile& profile : Profiles()) {
    std::string line = "  " + std::string(profile.name);
    // Pads the names to one column: two spaces and "peak" make 6, filled up to 11. resize also
    // cuts, so a name of more than 9 letters would lose its end.
    line.resize(11, ' ');
    for (const ProfileTest& test : profile.tests) {
      // Compares addresses to find the first test, which works only while the loop variable is a
      // reference.
      if (&test != &profile.tests.front()) line += ", ";
      line += TestName(test);
    }
    list += line + "\n";
  }
  return list;
}

std::string ProfileUsage() {
  // Both the first lines and the option list come from kOptions, so a new entry shows up in the
  // usage by itself; the text between them is written by hand.
  return Synopsis<Inputs>(kOptions) +
         "\n"
         "Measures the drive with block tests, each read and then written, in time-bounded\n"
         "passes, and prints per test the best and mean MB/s, MiB/s, IOPS and, for the\n"
         "random tests, the latency (mean, p50, p99, p99.9).\n"
         "\n" +
         PresetList() +
         "  (SEQ/RND: sequential or random blocks of 1M, 128K, 4K; Q: transfers in flight\n"
         "  per thread; T: threads)\n"
         "\n" +
         OptionList<Inputs>(kOptions);
}

}  // namespace korvex
