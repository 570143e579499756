// korvex-cli --profile as scripts run it: the table, JSON and CSV, nothing left behind, a user's
// file only read, tmpfs's refusal of direct I/O and --buffered there, Ctrl-C, failed and short
// transfers, and bad options.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/os/FaultEnv.h"
#include "platform/os/FileName.h"
#include "platform/os/SystemError.h"
#include "tests/cli/CliProcess.h"
#include "tests/support/Failures.h"
#ifndef _WIN32
#include "tests/cli/LiveCli.h"
#include "tests/support/LoopDevice.h"
#include "tests/support/Tmpfs.h"
#endif

namespace korvex::test {
namespace {

// Keeps a profile run short: one pass of 0.02 seconds on a file of 2 MiB. It can't be joined to
// --test-file, which refuses --test-size.
const std::vector<std::string> kShort = {"--duration", "0.02", "--passes", "1",
                                         "--test-size", "2M"};

std::vector<std::string> With(std::vector<std::string> arguments,
                              const std::vector<std::string>& more) {
  // The first list was taken by value, so a caller's own list stays as it was; the extra words go
  // at the end.
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

// The profile command run in the fixture's folder; the fixture's test file, of 4 MiB, is a user's
// file to read.
class CliProfile : public CliProcess {
 protected:
  // No base arguments: --profile doesn't know the plain run's --raw-size, so each test here gives
  // its options in full.
  CliProfile() : CliProcess({}, std::size_t{4} << 20) {}

  // A folder of the fixture's, for the user alone.
  std::string Folder(const std::string& name) const {
    const std::string folder = dir_.File(name);
    EXPECT_TRUE(std::filesystem::create_directory(Utf8Path(folder))) << folder;
    std::filesystem::permissions(Utf8Path(folder), std::filesystem::perms::owner_all);
    return folder;
  }
};

TEST_F(CliProfile, PrintsTheTableAndLeavesNothingBehind) {
  const std::string folder = Folder("work");
  const BinaryResult result =
      RunCliBinary(With({"--profile", "real", "--temp-path", folder}, kShort));
  if (result.exit_code == 1 && result.err.find("for direct I/O") != std::string::npos) {
    GTEST_SKIP() << "the temporary folder's file system has no direct I/O: " << result.err;
  }
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::vector<std::string> lines = SplitLines(result.out);
  ASSERT_EQ(lines.size(), 6u) << result.out;
  EXPECT_EQ(lines[0].rfind("Profile real: direct I/O on a 2.00 MB file made in " + folder, 0), 0u);
  EXPECT_EQ(lines[1].rfind("Test ", 0), 0u);
  const char* labels[] = {"SEQ1M Q1T1 read ", "SEQ1M Q1T1 write ", "RND4K Q1T1 read ",
                          "RND4K Q1T1 write "};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(lines[2 + i].rfind(labels[i], 0), 0u) << lines[2 + i];
  EXPECT_TRUE(Names(folder).empty());
}

TEST_F(CliProfile, AUsersFileIsOnlyReadAndJsonNamesThePhases) {
  const std::string& file = test_file_;
  const std::string bytes = ReadFile(file);
  const BinaryResult result = RunCliBinary(
      {"--profile=peak", "--test-file", file, "--buffered", "--duration", "0.02",
            "--passes", "2", "--format", "json"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const auto document = nlohmann::json::parse(result.out);
  EXPECT_EQ(document["inputs"]["profile"], "peak");
  EXPECT_EQ(document["inputs"]["direct"], false);
  EXPECT_EQ(document["metadata"]["tool"], "korvex-cli");
  EXPECT_EQ(document["metadata"]["cache_mode"], "cached");
  EXPECT_EQ(document["metadata"]["test_file"]["path"], file);
  EXPECT_TRUE(document["metadata"]["test_file"].contains("file_system"));
  std::vector<std::string> labels;
  for (const auto& phase : document["phases"]) {
    labels.push_back(phase["label"]);
    EXPECT_EQ(phase["passes"].size(), 2u);
    EXPECT_EQ(phase.contains("latency_us"), phase["label"].get<std::string>().rfind("RND", 0) == 0);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"SEQ1M Q8T1 read", "SEQ128K Q32T1 read",
                                              "RND4K Q32T16 read", "RND4K Q1T1 read"}));
  const auto& random = document["phases"][2];
  EXPECT_GT(random["average"]["iops"].get<double>(), 0);
  EXPECT_GE(random["latency_us"]["p99.9"].get<double>(), random["latency_us"]["p50"].get<double>());
  EXPECT_EQ(ReadFile(file), bytes);
  EXPECT_EQ(Names(dir_.Path()).size(), 3u);  // the file and the two output captures
}

TEST_F(CliProfile, CsvHasARowPerTestAndDirection) {
  const BinaryResult result = RunCliBinary(
      With({"--profile", "real", "--buffered", "--temp-path", dir_.Path(), "--format", "csv"},
                kShort));
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::vector<std::string> lines = SplitLines(result.out);
  // One heading, then two tests times two directions. In the first row 1M is written out as
  // 1048576 bytes, followed by queue depth 1 and one thread.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].rfind("test,block_size,queue_depth,threads,", 0), 0u);
  EXPECT_EQ(lines[1].rfind("SEQ1M Q1T1 read,1048576,1,1,", 0), 0u);
  // Equal comma counts mean equal column counts, as long as no field holds a comma itself.
  EXPECT_EQ(Count(lines[1], ","), Count(lines[0], ","));
  EXPECT_EQ(Count(lines[4], ","), Count(lines[0], ","));
}

// The user's own rows, one of them mixed: a custom set, each row in its order, the mixed one
// with its reads and writes apart in every form, and the run's data and ramp in the inputs.
TEST_F(CliProfile, CustomRowsAndAMixedRowInEveryForm) {
  const std::vector<std::string> rows = {"--profile", "--row", "RND4K:Q4T2:mix60", "--row",
                                         "SEQ64K:Q1T1:write", "--ramp", "0.01", "--buffered",
                                         "--data", "compressible:40", "--temp-path", dir_.Path()};
  BinaryResult result = RunCliBinary(With(rows, kShort));
  ASSERT_EQ(result.exit_code, 0) << result.err;
  std::vector<std::string> lines = SplitLines(result.out);
  ASSERT_EQ(lines.size(), 6u) << result.out;
  EXPECT_EQ(lines[0].rfind("Profile custom (RND4K Q4T2 mix60, SEQ64K Q1T1 write): buffered I/O "
                           "on a 2.00 MB file made in ",
                           0),
            0u)
      << lines[0];
  EXPECT_NE(lines[0].find(", 1 pass of 0.02 s after a ramp of 0.01 s; data written: "
                          "compressible:40; buffers in "),
            std::string::npos)
      << lines[0];
  EXPECT_EQ(lines[0].substr(lines[0].size() - 36), "; latency (submission to completion)");
  const char* labels[] = {"RND4K Q4T2 mix60 ", "RND4K Q4T2 mix60 read ",
                          "RND4K Q4T2 mix60 write ", "SEQ64K Q1T1 write "};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(lines[2 + i].rfind(labels[i], 0), 0u) << lines[2 + i];
  // The first column is as wide as the longest label, "RND4K Q4T2 mix60 write".
  EXPECT_EQ(lines[1].rfind("Test" + std::string(20, ' ') + "Best MB/s", 0), 0u) << lines[1];

  result = RunCliBinary(With(With(rows, {"--format", "json"}), kShort));
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const auto document = nlohmann::json::parse(result.out);
  EXPECT_EQ(document["inputs"]["profile"], "custom");
  EXPECT_EQ(document["inputs"]["data"], "compressible:40");
  EXPECT_EQ(document["inputs"]["ramp_ns"], 10'000'000);
  EXPECT_EQ(document["inputs"]["rows"],
            (std::vector<std::string>{"RND4K Q4T2 mix60", "SEQ64K Q1T1 write"}));
  EXPECT_EQ(document["inputs"]["latency"], "latency (submission to completion)");
  ASSERT_EQ(document["phases"].size(), 2u);
  const auto& mixed = document["phases"][0];
  EXPECT_EQ(mixed["label"], "RND4K Q4T2 mix60");
  EXPECT_EQ(mixed["read_percent"], 60);
  EXPECT_EQ(mixed["read"]["label"], "RND4K Q4T2 mix60 read");
  EXPECT_EQ(mixed["write"]["label"], "RND4K Q4T2 mix60 write");
  const auto transfers = [](const nlohmann::json& phase) {
    return phase["passes"][0]["transfers"].get<std::int64_t>();
  };
  EXPECT_EQ(transfers(mixed["read"]) + transfers(mixed["write"]), transfers(mixed));
  EXPECT_TRUE(mixed["write"].contains("latency_us"));
  EXPECT_EQ(document["phases"][1]["label"], "SEQ64K Q1T1 write");
  EXPECT_FALSE(document["phases"][1].contains("latency_us"));
  // A sequential mixed test has its latencies too: they are what tells its directions apart.
  const BinaryResult sequential = RunCliBinary(With(
      {"--profile", "--row", "SEQ64K:Q2T1:mix", "--buffered", "--temp-path", dir_.Path(),
       "--format", "json"},
      kShort));
  ASSERT_EQ(sequential.exit_code, 0) << sequential.err;
  const auto phase = nlohmann::json::parse(sequential.out)["phases"][0];
  EXPECT_TRUE(phase.contains("latency_us"));
  EXPECT_TRUE(phase["read"].contains("latency_us"));
  EXPECT_TRUE(phase["write"].contains("latency_us"));

  result = RunCliBinary(With(With(rows, {"--format", "csv"}), kShort));
  ASSERT_EQ(result.exit_code, 0) << result.err;
  lines = SplitLines(result.out);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[2].rfind("RND4K Q4T2 mix60 read,4096,4,2,", 0), 0u);
  for (const std::string& name : Names(dir_.Path())) {
    EXPECT_EQ(name.find("korvex-testfile-"), std::string::npos) << name;
  }
}

#ifndef _WIN32  // tmpfs mounts, signals, FIFOs and /dev/zero
// On a tmpfs, direct I/O is refused with the file and the file system named, and a hint; the
// folder is left empty. --buffered runs there.
TEST_F(CliProfile, TmpfsRefusesDirectIOAndRunsBuffered) {
  Tmpfs fs(dir_.File("mem"), "8m");
  if (!fs.Mounted()) GTEST_SKIP() << fs.Reason();
  const std::string folder = dir_.File("mem");
  BinaryResult result = RunCliBinary(With({"--profile", "--temp-path", folder}, kShort));
  EXPECT_EQ(result.exit_code, 1);
  const std::string made = folder + "/korvex-testfile-";
  EXPECT_EQ(result.err.find("Cannot open file \"" + made), 0u) << result.err;
  EXPECT_NE(result.err.find(
                "\" for direct I/O: its file system (tmpfs) does not support it.\n"
                "Run with --buffered to measure through the page cache instead.\n"),
            std::string::npos)
      << result.err;
  EXPECT_TRUE(Names(folder).empty());
  result = RunCliBinary(With({"--profile", "--temp-path", folder, "--buffered"}, kShort));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(SplitLines(result.out).size(), 10u);
  EXPECT_TRUE(Names(folder).empty());
}

// A drive too small for the test file: refused before anything is written, and nothing left.
TEST_F(CliProfile, AFullDriveFailsCleanly) {
  Tmpfs fs(dir_.File("mem"), "1m");
  if (!fs.Mounted()) GTEST_SKIP() << fs.Reason();
  const std::string folder = dir_.File("mem");
  // kShort is left out, as this test brings a --test-size of its own: 4 MiB against a mount of 1
  // MiB.
  const BinaryResult result = RunCliBinary(
      {"--profile", "--temp-path", folder, "--buffered", "--test-size", "4M"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err.rfind("Not enough free space in \"" + folder + "\" for the run: it needs ", 0),
            0u)
      << result.err;
  EXPECT_TRUE(Names(folder).empty());
}

// Ctrl-C during a test ends the profile at its next pass with 130, the rows so far printed and
// the made file removed.
TEST_F(CliProfile, ASignalEndsItAndLeavesNothingBehind) {
  const std::string folder = dir_.File("work");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const std::string err = dir_.File("live-err.txt");
  LiveCli cli({"--profile", "real", "--buffered", "--duration", "0.05", "--passes", "20",
               "--test-size", "2M", "--temp-path", folder},
              err);
  ASSERT_TRUE(cli.WaitFor("SEQ1M Q1T1 read "));
  cli.Signal(SIGINT);
  EXPECT_EQ(cli.Wait(), 130);
  EXPECT_EQ(WithoutNotes(ReadFile(err)), "Interrupted by SIGINT\n");
  EXPECT_EQ(Count(cli.Rest(), "RND4K"), 0u);
  EXPECT_TRUE(Names(folder).empty());
}

#endif

// A transfer that fails (EIO) or comes back short, at depth 1 (pread, pwrite) and queued
// (io_uring), reading and writing: the run ends with the error naming the made file, exit code 1,
// the rows before it kept and the made file removed.
TEST_F(CliProfile, FailedAndShortTransfersEndItCleanly) {
  const std::string folder = Folder("work");
  struct Case {
    const char* profile;
    Call kind;
    bool fail;  // with EIO, else shortened: to nothing at depth 1, to 4 KiB of a queued 1 MiB
    std::vector<std::string> rows;  // the rows that ended before it
  };
  const Case cases[] = {
      {"real", Call::ReadAt, true, {}},
      {"real", Call::WriteAt, true, {"SEQ1M Q1T1 read"}},
      {"real", Call::ReadAt, false, {}},
      {"real", Call::WriteAt, false, {"SEQ1M Q1T1 read"}},
      {"peak", Call::QueuedRead, true, {}},
      {"peak", Call::QueuedWrite, true, {"SEQ1M Q8T1 read"}},
      {"peak", Call::QueuedRead, false, {}},
      {"peak", Call::QueuedWrite, false, {"SEQ1M Q8T1 read"}},
  };
  for (const Case& c : cases) {
    const bool queued = c.kind == Call::QueuedRead || c.kind == Call::QueuedWrite;
    const std::string direction =
        c.kind == Call::WriteAt || c.kind == Call::QueuedWrite ? "write" : "read";
    SCOPED_TRACE(std::string(c.profile) + " " + direction + (c.fail ? " failed" : " short"));
    FaultEnv env;
    if (c.fail) {
      env.FailNthOf(c.kind, 1, kIoError);
    } else {
      env.ShortenFrom(c.kind, 1, queued ? 4096 : 0);
    }
    BinaryResult result;
    {
      const ScopedEnv scoped(env);
      result = RunCliHere(
          With({"--profile", c.profile, "--temp-path", folder, "--format", "json"}, kShort));
    }
    const auto document = nlohmann::json::parse(result.out);
    const std::string error = document.value("error", "");
    if (error.find("for direct I/O") != std::string::npos) {
      GTEST_SKIP() << "the temporary folder's file system has no direct I/O: " << error;
    }
    EXPECT_EQ(result.exit_code, 1);
    const std::string start = "Cannot " + direction + " file \"" +
                              AbsolutePath(folder + kPathSeparator) + "korvex-testfile-";
    const std::string end = "\". " +
                            (c.fail ? TextOf(kIoError, "Input/output error")
                                    : direction == "read" ? "Short read" : "Short write") +
                            ".";
    EXPECT_EQ(error.rfind(start, 0), 0u) << error;
    EXPECT_EQ(error.substr(error.size() - std::min(error.size(), end.size())), end) << error;
    std::vector<std::string> rows;
    for (const auto& phase : document["phases"]) rows.push_back(phase["label"]);
    EXPECT_EQ(rows, c.rows);
    EXPECT_TRUE(Names(folder).empty());
    EXPECT_TRUE(env.OpenDescriptors().empty());
  }
}

#ifndef _WIN32  // FIFOs, devices, loop devices, setpriv and prlimit
// A FIFO would hold the open up until a writer came, and a character device or a folder has no
// blocks of a drive: each is refused at once, as the run refuses it, with or without direct I/O.
TEST_F(CliProfile, ATestFileThatCantBeReadSafelyIsRefusedAtOnce) {
  const std::string fifo = dir_.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string name;
    std::string reason;
  } cases[] = {
      {fifo, "It is not a regular file or a block device"},
      {"/dev/zero", "It is not a regular file or a block device"},
      {dir_.Path(), "Is a directory"},
  };
  for (const auto& c : cases) {
    for (const bool buffered : {false, true}) {
      std::vector<std::string> arguments = {"--profile",  "real", "--test-file", c.name,
                                            "--duration", "0.02", "--passes",    "1"};
      if (buffered) arguments.push_back("--buffered");
      const BinaryResult result = RunBinary(KORVEX_CLI, dir_, arguments, {}, [] { alarm(20); });
      EXPECT_EQ(result.exit_code, 1) << c.name << (buffered ? " buffered" : " direct");
      EXPECT_EQ(result.err, "Cannot open file \"" + c.name + "\". " + c.reason + ".\n");
      ASSERT_EQ(SplitLines(result.out).size(), 1u) << result.out;
      EXPECT_EQ(result.out.rfind(std::string("Profile real: ") +
                                     (buffered ? "buffered" : "direct") + " I/O on " + c.name +
                                     " (",
                                 0),
                0u)
          << result.out;
    }
  }
}

// A block device is the drive: direct I/O on it, at its own size, never judged by the file
// system that holds its node (/dev's), and only read.
TEST_F(CliProfile, ABlockDeviceIsProfiledAsTheDriveItIs) {
  const LoopDevice loop(test_file_);
  if (!loop.Attached()) GTEST_SKIP() << loop.Reason();
  const std::string bytes = ReadFile(test_file_);
  for (const bool buffered : {false, true}) {
    std::vector<std::string> arguments = {"--profile",  "real", "--test-file", loop.Name(),
                                          "--duration", "0.02", "--passes",    "1"};
    if (buffered) arguments.push_back("--buffered");
    const BinaryResult result = RunBinary(KORVEX_CLI, dir_, arguments, {}, [] { alarm(20); });
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::vector<std::string> lines = SplitLines(result.out);
    ASSERT_EQ(lines.size(), 4u) << result.out;
    // Then the buffers' pages, which depend on the machine, and what latency measures.
    const std::string heading = std::string("Profile real: ") + (buffered ? "buffered" : "direct") +
                                " I/O on " + loop.Name() +
                                " (block device), read only, 1 pass of 0.02 s; buffers in ";
    EXPECT_EQ(lines[0].rfind(heading, 0), 0u) << lines[0];
    EXPECT_EQ(lines[0].substr(lines[0].size() - 36), "; latency (submission to completion)");
    EXPECT_EQ(lines[1].rfind("Test ", 0), 0u);
    EXPECT_EQ(lines[2].rfind("SEQ1M Q1T1 read ", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3].rfind("RND4K Q1T1 read ", 0), 0u) << lines[3];
  }
  EXPECT_EQ(ReadFile(test_file_), bytes);
}

// More threads than the system lets the user start (under prlimit --nproc, as an ordinary user):
// the error names the limits, the threads started end, and the made file is gone.
TEST_F(CliProfile, ThreadsTheSystemRefusesEndItCleanly) {
  const char* setpriv = "/usr/bin/setpriv";
  const char* prlimit = "/usr/bin/prlimit";
  if (geteuid() != 0 || access(setpriv, X_OK) != 0 || access(prlimit, X_OK) != 0) {
    GTEST_SKIP() << "needs root, setpriv and prlimit to run as a user under a thread limit";
  }
  const std::string folder = dir_.File("work");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  // The ordinary user reaches the folder (through the fixture's own) and writes in it.
  ASSERT_EQ(chmod(dir_.Path().c_str(), 0711), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  if (RunBinary(setpriv, dir_, {"--reuid", "65534",
          "--regid", "65534", "--clear-groups", "/usr/bin/test", "-w", folder}).exit_code != 0) {
    GTEST_SKIP() << "the temporary folder is out of an ordinary user's reach";
  }
  const BinaryResult result =
      RunBinary(setpriv, dir_,
                With({"--reuid", "65534", "--regid", "65534", "--clear-groups", prlimit,
                      "--nproc=8", KORVEX_CLI, "--profile", "--row", "RND4K:Q1T40", "--buffered",
                      "--temp-path", folder},
                     kShort));
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err.rfind("Cannot start thread ", 0), 0u) << result.err;
  const std::string end =
      " of 40. Resource temporarily unavailable. The system limits the threads of a user "
      "(ulimit -u, RLIMIT_NPROC) and of all (/proc/sys/kernel/threads-max).\n";
  ASSERT_GE(result.err.size(), end.size()) << result.err;
  EXPECT_EQ(result.err.substr(result.err.size() - end.size()), end);
  EXPECT_TRUE(Names(folder).empty());
}

// --poll and --sqthread are named in the heading and the JSON inputs, and each queued phase
// records what its rings got. On this machine's drive either may be refused (a drive without
// polled queues fails polled reads): then a note says so and the run goes on without it.
TEST_F(CliProfile, RingOptionsAreRecordedAndWhatTheDriveRefusesIsNoted) {
  const std::string folder = dir_.File("work");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const std::vector<std::string> rows = {"--profile", "--row", "RND4K:Q4T2", "--row",
                                         "SEQ1M:Q1T1:read", "--temp-path", folder};
  BinaryResult result = RunCliBinary(With(With(rows, {"--poll", "--sqthread"}), kShort));
  if (result.exit_code == 1 && result.err.find("for direct I/O") != std::string::npos) {
    GTEST_SKIP() << "the temporary folder's file system has no direct I/O: " << result.err;
  }
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::vector<std::string> lines = SplitLines(result.out);
  ASSERT_EQ(lines.size(), 5u) << result.out;
  const std::string options = "; completions polled (--poll); one kernel submission thread "
                              "shared by the threads (--sqthread); latency (submission to "
                              "completion)";
  EXPECT_EQ(lines[0].substr(lines[0].size() - options.size()), options);
  result = RunCliBinary(With(With(rows, {"--poll", "--sqthread", "--format", "json"}), kShort));
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const auto document = nlohmann::json::parse(result.out);
  EXPECT_EQ(document["inputs"]["poll"], true);
  EXPECT_EQ(document["inputs"]["sqthread"], true);
  const auto& phases = document["phases"];
  ASSERT_EQ(phases.size(), 3u);
  EXPECT_FALSE(phases[2].contains("io"));  // depth 1: no ring
  for (int i = 0; i < 2; ++i) {
    const auto& io = phases[i]["io"];
    const bool polled = io["polled"], thread = io["submission_thread"];
    const std::string poll_note =
        "Note: --poll: the drive completes no polled transfers (Operation not supported), so "
        "completions come by interrupt, as without --poll.";
    EXPECT_EQ(std::count(result.notes.begin(), result.notes.end(), poll_note), polled ? 0 : 1)
        << io.dump();
    if (!thread) {
      ASSERT_EQ(result.notes.back().rfind("Note: --sqthread: the kernel gave no submission "
                                          "thread (", 0), 0u);
    }
  }
  // Without them: no words about them in the heading, and no notes.
  result = RunCliBinary(With(rows, kShort));
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out.find("--poll"), std::string::npos);
  EXPECT_EQ(result.out.find("--sqthread"), std::string::npos);
  EXPECT_TRUE(result.notes.empty()) << result.notes.front();
  EXPECT_TRUE(Names(folder).empty());
}

// What the system refuses that this machine gives on demand comes through FaultEnv: a ring
// with a submission thread, polled completions (the first read on a polled ring fails
// EOPNOTSUPP, as a drive without polled queues fails it), the registrations. Each is one note,
// once a run, and the run goes on on plain rings; a failing first polled read ends it.
TEST_F(CliProfile, RingOptionsTheSystemRefusesAreNotedOnceAndTheRunGoesOn) {
  const std::string folder = dir_.File("work");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  struct Case {
    const char* option;
    Call kind;       // the call failed with `code`; Clock for the registrations refused
    int code;
    std::string note_start;
    std::string note_end;
  };
  const Case cases[] = {
      {"--sqthread", Call::OpenQueue, EPERM,
       "Note: --sqthread: the kernel gave no submission thread (Operation not permitted), so "
       "each thread hands over its own transfers, as without --sqthread.",
       ""},
      {"--poll", Call::QueuedRead, EOPNOTSUPP,
       "Note: --poll: the drive completes no polled transfers (Operation not supported), so "
       "completions come by interrupt, as without --poll.",
       ""},
      {"--format=text", Call::Clock, ENOMEM,
       "Note: io_uring could not register the file and buffers (Cannot allocate memory",
       "), so each transfer looks up the file and pins its pages, as fio's do without "
       "--registerfiles and --fixedbufs."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    FaultEnv env;
    if (c.kind == Call::Clock) {
      env.RefuseRegistration(c.code);
    } else {
      env.FailNthOf(c.kind, 1, c.code);
    }
    BinaryResult result;
    {
      const ScopedEnv scoped(env);
      result = RunCliHere(With({"--profile", "--row", "RND4K:Q4T2", "--row", "SEQ1M:Q8T1:read",
                                c.option, "--temp-path", folder},
                               kShort));
    }
    if (result.exit_code == 1 && result.err.find("for direct I/O") != std::string::npos) {
      GTEST_SKIP() << "the temporary folder's file system has no direct I/O: " << result.err;
    }
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(SplitLines(result.out).size(), 5u) << result.out;
    ASSERT_EQ(result.notes.size(), 1u);
    const std::string& note = result.notes[0];
    EXPECT_EQ(note.rfind(c.note_start, 0), 0u) << note;
    ASSERT_GE(note.size(), c.note_end.size());
    EXPECT_EQ(note.substr(note.size() - c.note_end.size()), c.note_end) << note;
    EXPECT_TRUE(Names(folder).empty());
    EXPECT_TRUE(env.OpenDescriptors().empty());
  }
  FaultEnv env;
  env.FailNthOf(Call::QueuedRead, 1, EIO);
  BinaryResult result;
  {
    const ScopedEnv scoped(env);
    result = RunCliHere(With({"--profile", "--row", "RND4K:Q4T1", "--poll", "--temp-path", folder},
                             kShort));
  }
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("Input/output error"), std::string::npos) << result.err;
  EXPECT_EQ(SplitLines(result.out).size(), 1u) << result.out;  // the heading, no row
  EXPECT_TRUE(Names(folder).empty());
}

// A locked-memory limit too small for the buffers, as an ordinary user has it (root's
// CAP_IPC_LOCK dropped): the file is registered, the buffers are not, and the note names the
// limit.
TEST_F(CliProfile, ALockedMemoryLimitLeavesTheBuffersUnregisteredAndSaysSo) {
  const char* setpriv = "/usr/bin/setpriv";
  const char* prlimit = "/usr/bin/prlimit";
  if (geteuid() != 0 || access(setpriv, X_OK) != 0 || access(prlimit, X_OK) != 0) {
    GTEST_SKIP() << "needs root, setpriv and prlimit to run without CAP_IPC_LOCK";
  }
  const std::string folder = dir_.File("work");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const BinaryResult result = RunBinary(
      prlimit, dir_,
      With({"--memlock=65536", setpriv, "--inh-caps=-ipc_lock", "--bounding-set=-ipc_lock",
            KORVEX_CLI, "--profile", "--row", "SEQ1M:Q8T1:read", "--temp-path", folder,
            "--format", "json"},
           kShort));
  if (result.exit_code == 1 && result.err.find("for direct I/O") != std::string::npos) {
    GTEST_SKIP() << "the temporary folder's file system has no direct I/O: " << result.err;
  }
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.notes,
            std::vector<std::string>{
                "Note: io_uring could not register the buffers (Cannot allocate memory; locked "
                "memory is limited to 64 KiB: ulimit -l), so each transfer pins its pages, as "
                "fio's do without --fixedbufs."});
  const auto io = nlohmann::json::parse(result.out)["phases"][0]["io"];
  EXPECT_EQ(io["registered_file"], true);
  EXPECT_EQ(io["registered_buffers"], false);
  EXPECT_TRUE(Names(folder).empty());
}
#endif

TEST_F(CliProfile, BadOptionsAreUsageErrors) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const Case cases[] = {
      {{"--profile", "fast"}, "--profile is default, peak, real or nvme, not fast"},
      {{"--profile", "--duration", "0"}, "--duration takes seconds above 0 and up to 3600, not 0"},
      {{"--profile", "--duration", "2s"}, "--duration takes seconds above 0 and up to 3600, not 2s"},
      {{"--profile", "--passes", "0"}, "--passes takes a whole number from 1 to 9999, not 0"},
      {{"--profile", "--test-size", "1000K"},
       "--test-size takes a whole number of MiB such as 256M or 1G, not 1000K"},
      {{"--profile", "--test-size", "18446744073709551617M"},
       "--test-size takes a whole number of MiB such as 256M or 1G, not 18446744073709551617M"},
      {{"--profile", "--format", "xml"}, "--format is text, json or csv, not xml"},
      {{"--profile", "--test-file", "f", "--test-size", "1G"},
       "--test-size is for the file a profile makes: leave it out with --test-file"},
      {{"--profile", "--buffered=yes"}, "--buffered takes no value"},
      {{"--profile", "--raw-size", "5"}, "unknown option --raw-size"},
      {{"--profile", "--passes"}, "--passes needs a value"},
      {{"--profile", "--mix", "101"}, "--mix takes a percentage of reads from 0 to 100, not 101"},
      {{"--profile", "--mix=-1"}, "--mix takes a percentage of reads from 0 to 100, not -1"},
      {{"--profile", "--ramp", "-1"}, "--ramp takes seconds from 0 to 3600, not -1"},
      {{"--profile", "--data", "ones"},
       "--data is random, zeros or compressible:N (N from 0 to 100), not ones"},
      {{"--profile", "--row", "RND4K:Q40000T1"},
       "--row RND4K:Q40000T1: Q40000 is deeper than io_uring allows (32768 entries a ring)"},
      {{"--profile", "peak", "--row", "RND4K:Q1T1"},
       "--row makes a set of its own: leave out the preset name peak"},
      {{"--profile", "--test-file", "f", "--mix"},
       "--mix is for the file a profile makes: leave it out with --test-file"},
      {{"--profile", "--test-file", "f", "--data", "zeros"},
       "--data is for the file a profile makes: leave it out with --test-file"},
      {{"--profile", "--test-file", "f", "--row", "RND4K:Q1T1:mix"},
       "--row RND4K Q1T1 mix70 writes, and a --test-file is only read: make it :read"},
      {{"--profile", "--poll", "--buffered"},
       "--poll is for direct I/O, whose completions a drive can poll for: leave out --buffered"},
      {{"--profile", "real", "--sqthread"},
       "--sqthread is for tests deeper than Q1, and profile real has none"},
      {{"--profile", "--row", "RND4K:Q1T2", "--poll"},
       "--poll is for tests deeper than Q1, and profile custom has none"},
      {{"--profile", "--sqthread=yes"}, "--sqthread takes no value"},
  };
  for (const Case& c : cases) {
    const BinaryResult result = RunCliBinary(c.arguments);
    EXPECT_EQ(result.exit_code, 64) << c.message;
    EXPECT_EQ(result.err, "korvex-cli: " + c.message +
                              "\nTry 'korvex-cli --profile --help' for more information.\n");
  }
}

}  // namespace
}  // namespace korvex::test
