// The usage texts, made from the option tables: the synopsis filled to 80 columns, the options'
// help in a column, each default in its help.
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "cli/host/ExitStatus.h"
#include "cli/options/CliOptions.h"
#include "cli/options/FleetOptions.h"
#include "cli/options/ProfileOptions.h"
#include "cli/options/SustainedOptions.h"

namespace korvex::test {
namespace {

// The temp path's and the history's defaults as each system has them (Windows: GetTempPathW's,
// the local application data folder).
#ifdef _WIN32
constexpr const char* kTempDefault = "(default: %TMP% or %TEMP%, with a \"\\\")\n";
// This constant starts in the middle of a parenthesis: the shared text ends a line with
// "(default:" and the path follows on the next line, so the value brings the closing bracket and
// the newline. kTempDefault holds its whole parenthesis instead. The doubled backslashes are
// single ones in the text compared.
constexpr const char* kHistoryDefault = "%LOCALAPPDATA%\\korvex\\history.jsonl)\n";
#else
// Both defaults end in a newline because the literal after them in the expected text starts with
// the next option. Without it that option would be expected on the same line.
constexpr const char* kTempDefault = "(default: $TMPDIR or /tmp, with a \"/\")\n";
// The #else branch serves every system but Windows, so these two values must match what the
// program prints on all of them.
constexpr const char* kHistoryDefault = "$XDG_DATA_HOME/korvex/history.jsonl)\n";
#endif

// The comparison is exact, down to the last newline, so a new option, a changed default or a
// reworded help line has to be entered here too. A new option can also move the line breaks of the
// synopsis: its first line is 74 characters long, and " [--buffer-size TEXT]" would make it 95,
// past the 80 columns, so that option opens the next line, indented by 18, the width of "usage:
// korvex-cli ".
TEST(CliUsageTest, UsageIsTheWholeText) {
  // Adjacent literals are joined before + is applied, so there are three long literals with the
  // two system defaults between them. The std::string around the first default is needed, as two
  // plain character pointers can't be added. Help texts start after 22 characters: "
  // --buffer-size TEXT" takes 20 and leaves a gap of two, while "  --format text|json|csv" takes
  // 24 and so has its help on the line below.
  EXPECT_EQ(CliUsage(),
            "usage: korvex-cli [--test-file PATH] [--test-size SIZE] [--temp-path TEXT]\n"
            "                  [--buffer-size TEXT] [--passes TEXT] [--raw-size TEXT]\n"
            "                  [--no-write-test] [--format text|json|csv] [--no-summary]\n"
            "                  [--history [FILE]] [--uncached] [--start-at TIME]\n"
            "                  [--sweep FROM..TO [--all-methods] [--chart FILE.svg]]\n"
            "       korvex-cli compare A B [--force]\n"
            "\n"
            "Measures how fast the drive reads PATH, copies it and writes a new file, pass by\n"
            "pass, through a file stream and through block-file I/O, and prints one line per\n"
            "pass and an average per phase. PATH is only read.\n"
            "\n"
            "  --test-file PATH    the file to read (never written); without it, a file of\n"
            "                      random bytes made in the temp folder, removed at the end\n"
            "  --test-size SIZE    without --test-file: the size of the file made, in bytes\n"
            "                      or with K, M, G or T (1024-based; default 1G)\n"
            "  --temp-path TEXT    folder text for the temporary file, joined directly with\n"
            "                      \"write_test.tmp\" " +
                std::string(kTempDefault) +
            "  --buffer-size TEXT  bytes per read and write, also with K, M or G (1024-based;\n"
            "                      default 1024; a text that is no whole number gives 1024)\n"
            "  --passes TEXT       passes per phase (default 10)\n"
            "  --raw-size TEXT     size of the written file in MB of 1048576 bytes (default 500)\n"
            "  --no-write-test     only the two read phases\n"
            "  --format text|json|csv\n"
            "                      text: the result lines, then a summary (default);\n"
            "                      json: one JSON document at the end with the inputs,\n"
            "                      every pass, average and statistics, and on a failure\n"
            "                      an \"error\" member; csv: a row per pass (progress and\n"
            "                      errors on stderr)\n"
            "  --no-summary        text: leave out the summary after the result lines\n"
            "  --history [FILE]    add the run's JSON document as one line to FILE (default:\n"
            "                      " +
                std::string(kHistoryDefault) +
            "  --uncached          drop PATH from the page cache before every pass that reads\n"
            "                      it, and flush every copy and write to the drive inside its\n"
            "                      timed span, so the rates are the drive's\n"
            "  --start-at TIME     wait until TIME (@SECONDS, Unix time, or\n"
            "                      YYYY-MM-DDTHH:MM:SSZ) after the test file is made, then\n"
            "                      start, so runs on several machines start together; JSON\n"
            "                      then gets \"schedule\" (the run's start and end) and each\n"
            "                      pass's span from TIME\n"
            "  --sweep FROM..TO    instead of one run: the block-file read and write at every\n"
            "                      power-of-two buffer size from FROM to TO (512, 4K, 64K, 1M,\n"
            "                      64M...; at most 1G), one table row of MB/s per size\n"
            "  --all-methods       with --sweep: the stream read and write too\n"
            "  --chart FILE.svg    with --sweep: an SVG bar chart of the rates per buffer size\n"
            "  --version           the program's name and version\n"
            "  -h, --help          this text\n"
            "\n"
            "Modes:\n"
            "  run        korvex-cli --test-file big.bin --passes 3\n"
            "  sweep      korvex-cli --test-file big.bin --sweep 4K..64M --chart sweep.svg\n"
            "  history    korvex-cli --test-file big.bin --history runs.jsonl\n"
            "  compare    korvex-cli compare runs.jsonl:1 runs.jsonl:-1\n"
            "  profile    korvex-cli --profile peak --test-size 256M\n"
            "  sustained  korvex-cli --sustained fill --temp-path /mnt/stick --chart s.svg\n"
            "  fleet      korvex-cli fleet -i hosts.ini --test-size 1G\n"
            "The profile runs with one of these presets (--profile NAME;\n"
            "korvex-cli --profile --help lists its options):\n"
            "  default  SEQ1M Q8T1, SEQ1M Q1T1, RND4K Q32T1, RND4K Q1T1\n"
            "  peak     SEQ1M Q8T1, SEQ128K Q32T1, RND4K Q32T16, RND4K Q1T1\n"
            "  real     SEQ1M Q1T1, RND4K Q1T1\n"
            "  nvme     SEQ1M Q16T4, SEQ128K Q64T4, RND4K Q64T16, RND4K Q1T1\n"
            "The sustained test writes far past the drive's cache, finds the\n"
            "cliff, maps the read surface and checks the real capacity; korvex-cli\n"
            "--sustained --help lists its options. korvex-cli fleet --help lists the fleet's,\n"
            "and fleet report, which merges results collected elsewhere.\n"
            "\n"
            "compare A B: per phase the two runs' mean MB/s, B/A with its 95% interval and\n"
            "whether B is faster, slower or not significantly different (Welch's test), then\n"
            "how their inputs and metadata differ. A and B are JSON documents, or FILE:N for\n"
            "line N of a history file (1 the first, -1 the last). Runs of different buffer\n"
            "sizes are refused unless --force is given.\n"
            "\n"
            "Exit status: 0 done, 1 failed (the error on standard error), 2 a block-file open\n"
            "failed (\"AssignFile(): IOError.\"), 64 bad options.\n");
}

// The profile command's usage: the synopsis and the options from its own table, the profiles
// between them.
TEST(CliUsageTest, ProfileUsageIsTheWholeText) {
  // The four preset lines, default to nvme, are expected in the main usage as well, so a change to
  // a preset has to be made in both tests. The synopsis breaks between whole bracketed groups: its
  // first line has 76 characters and " [--test-file PATH]" would make it 95. The same 22-character
  // help column applies, which is why --profile with its list of names stands on a line of its
  // own.
  EXPECT_EQ(ProfileUsage(),
            "usage: korvex-cli --profile [default|peak|real|nvme] [--row ROW] [--mix [R]]\n"
            "                  [--test-file PATH] [--test-size SIZE] [--temp-path FOLDER]\n"
            "                  [--duration SECONDS] [--ramp SECONDS] [--passes N]\n"
            "                  [--data KIND] [--buffered] [--poll] [--sqthread]\n"
            "                  [--format text|json|csv]\n"
            "\n"
            "Measures the drive with block tests, each read and then written, in time-bounded\n"
            "passes, and prints per test the best and mean MB/s, MiB/s, IOPS and, for the\n"
            "random tests, the latency (mean, p50, p99, p99.9).\n"
            "\n"
            "  default  SEQ1M Q8T1, SEQ1M Q1T1, RND4K Q32T1, RND4K Q1T1\n"
            "  peak     SEQ1M Q8T1, SEQ128K Q32T1, RND4K Q32T16, RND4K Q1T1\n"
            "  real     SEQ1M Q1T1, RND4K Q1T1\n"
            "  nvme     SEQ1M Q16T4, SEQ128K Q64T4, RND4K Q64T16, RND4K Q1T1\n"
            "  (SEQ/RND: sequential or random blocks of 1M, 128K, 4K; Q: transfers in flight\n"
            "  per thread; T: threads)\n"
            "\n"
            "  --profile [default|peak|real|nvme]\n"
            "                      the tests, as listed above (default when left out)\n"
            "  --row ROW           instead of a preset, a test of your own, again for more\n"
            "                      (the set is named custom): RND or SEQ, a block size in K\n"
            "                      or M, :Q depth T threads, then :read, :write or :mix[N]\n"
            "                      (N% reads; read then write when left out): RND16K:Q4T2,\n"
            "                      SEQ1M:Q8T1:write, RND4K:Q32T1:mix70\n"
            "  --mix [R]           each test reads and writes in one phase, R% of its\n"
            "                      transfers reads (default 70), instead of read then write\n"
            "  --test-file PATH    read tests only, on this file (it is never written)\n"
            "  --test-size SIZE    without --test-file: the size of the file made for the\n"
            "                      tests in the temp folder and removed at the end (default 1G)\n"
            "  --temp-path FOLDER  where that file is made (default: $TMPDIR or /tmp)\n"
            "  --duration SECONDS  length of each pass (default 5)\n"
            "  --ramp SECONDS      an unmeasured pass of this length before each test's\n"
            "                      first (default 0)\n"
            "  --passes N          passes per test and direction (default 5)\n"
            "  --data KIND         what the writes put in the file: random (default; no drive\n"
            "                      can compress it), zeros, or compressible:N (N% of each\n"
            "                      4 KiB zeros)\n"
            "  --buffered          through the page cache instead of direct I/O (O_DIRECT)\n"
            "  --poll              tests deeper than Q1 poll for their completions instead\n"
            "                      of taking interrupts (io_uring IOPOLL; for drives with\n"
            "                      polled queues, such as NVMe with nvme.poll_queues set)\n"
            "  --sqthread          tests deeper than Q1 hand their transfers to one kernel\n"
            "                      thread shared by their threads (io_uring SQPOLL): for many\n"
            "                      threads on a drive with few queues; it keeps a CPU busy\n"
            "  --format text|json|csv\n"
            "                      text (default), json or csv\n"
            "  --version           the program's name and version\n"
            "  -h, --help          this text\n");
}

// Each mode's example in the usage is a command line that its mode takes, so the examples keep up
// with the options.
TEST(CliUsageTest, EachModesExampleIsTakenByItsMode) {
  // The examples are read out of the printed text and not repeated here, so an edited example is
  // tested as it stands.
  const std::string usage = CliUsage();
  // The 7 is the length of "Modes:\n", so reading starts at the first example. If the heading were
  // gone, find would give npos, and npos + 7 wraps round to 6: the first line read would then be "
  // korvex-cli ...", with one leading space, the loop would not run, and the comparison of the
  // modes at the end would fail.
  std::istringstream lines(usage.substr(usage.find("Modes:\n") + 7));
  // Collects the modes met, so that the end of the test can tell whether the loop saw all of them.
  std::set<std::string> modes;
  // rfind with position 0 tests whether the line starts with two spaces. The loop has to stop at
  // the first line that doesn't, "The profile runs with...", because the preset lines below it are
  // indented in the same way and would be taken for modes.
  for (std::string line; std::getline(lines, line) && line.rfind("  ", 0) == 0;) {
    // Words are split at white space with no regard to quotes, so an example whose argument
    // contains a space would come apart here.
    std::istringstream words(line);
    std::string mode;
    std::string program;
    // The first two words must be taken off before the rest is collected: what remains in the
    // stream is then the argument list without the program's name.
    words >> mode >> program;
    // The empty braces are the end-of-stream iterator, so this reads to the end of the line. For
    // the run example it gives --test-file, big.bin, --passes and 3.
    const std::vector<std::string> arguments{std::istream_iterator<std::string>(words), {}};
    modes.insert(mode);
    EXPECT_EQ(program, "korvex-cli") << line;
    std::string error;
    // Compare is the one mode checked through RunCli, which carries the command out; the other
    // branches call just the parsers, so no measurement is started for them. Any status but the
    // one for bad options passes, since the test makes no runs.jsonl.
    if (mode == "compare") {
      // Its arguments are taken, whether or not the runs they name are there.
      EXPECT_NE(RunCli(arguments), kExitUsage) << line;
    } else if (mode == "fleet") {
      // An ASSERT, as the next line drops the first argument on the strength of it: the parser is
      // given "-i hosts.ini --test-size 1G" without the word fleet. The test makes no hosts.ini,
      // so parsing has to succeed without that file.
      ASSERT_EQ(arguments.front(), "fleet") << line;
      EXPECT_TRUE(ParseFleetRun({arguments.begin() + 1, arguments.end()}, error)) << line << ": " << error;
    } else if (mode == "profile") {
      // Two things must hold: the arguments are recognised as a profile command, and the profile
      // parser then takes the same full list, --profile included.
      EXPECT_TRUE(IsProfileCommand(arguments)) << line;
      EXPECT_TRUE(ParseProfileOptions(arguments, error)) << line << ": " << error;
    } else if (mode == "sustained") {
      // As with the profile, recognition and parsing are checked apart, so a failure shows which
      // of the two no longer fits the example.
      EXPECT_TRUE(IsSustainedCommand(arguments)) << line;
      EXPECT_TRUE(ParseSustainedOptions(arguments, error)) << line << ": " << error;
    } else {
      // Run, sweep and history share this parser, and a mode added to the usage without a branch
      // of its own ends up here too. The ASSERT below guards the uses of options that follow it.
      const auto options = ParseCliOptions(arguments, error);
      ASSERT_TRUE(options) << line << ": " << error;
      // Comparing two booleans checks both directions: the sweep example must set sweep, and the
      // run and history examples must leave it unset. The next line does the same for history, so
      // the run example passes with neither.
      EXPECT_EQ(options->sweep.has_value(), mode == "sweep") << line;
      EXPECT_EQ(!options->history.empty(), mode == "history") << line;
    }
  }
  // Without this the test would pass when the loop found no example at all. Equality also catches
  // a mode that was added or renamed, while the order of the lines and a mode with two examples
  // make no difference to the set.
  EXPECT_EQ(modes, (std::set<std::string>{"run", "sweep", "history", "compare", "profile",
                                          "sustained", "fleet"}));
}

}  // namespace
}  // namespace korvex::test
