// korvex-cli where files and processes work against it: links and others' files at the names it
// writes, files it can't read safely, signals, a closed or full output, a second run on the same
// temp file, a block device. Real files, real processes, real signals; in every case the test
// file's bytes and modification time stay as they were and no temp file is left.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/os/SystemError.h"
#include "tests/cli/CliProcess.h"
#include "tests/cli/LiveCli.h"
#include "tests/support/LoopDevice.h"
#include "tests/support/TempDir.h"
#include "tests/support/Tmpfs.h"

namespace korvex::test {
namespace {

// A 16 MiB test file, so a run with a few passes of a large raw size takes a while.
class CliTrustTest : public CliProcess {
 protected:
  CliTrustTest() : CliProcess({}, 16 << 20) { stat(test_file_.c_str(), &test_before_); }
  ~CliTrustTest() override {
    struct stat after;
    stat(test_file_.c_str(), &after);
    EXPECT_EQ(ReadFile(test_file_), std::string(16 << 20, 'k'));
    EXPECT_EQ(after.st_mtim.tv_sec, test_before_.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, test_before_.st_mtim.tv_nsec);
    EXPECT_FALSE(Exists(temp_file_) && !keep_temp_) << "the temp file was left behind";
  }

  // A run of the passes, 256 MiB written in each raw write pass: on a fast drive about 0.2 s a
  // pass.
  std::vector<std::string> LongRun(std::vector<std::string> extra = {},
                                   const std::string& passes = "4") const {
    std::vector<std::string> options{"--passes", passes, "--raw-size", "256", "--buffer-size", "65536"};
    options.insert(options.end(), extra.begin(), extra.end());
    return Arguments(options);
  }

  const std::string temp_file_ = temp_path_ + "write_test.tmp";
  const std::string err_file_ = dir_.File("live-err.txt");
  bool keep_temp_ = false;  // the name holds something the run must leave as it is
  struct stat test_before_ {};
};

// Cases 1 and 2: a link or another's file at the temp name is refused at the first create; what
// it points to, and the name itself, stay as they were.
TEST_F(CliTrustTest, WhatStandsAtTheTempNameIsNeverWrittenThrough) {
  const std::string victim = dir_.File("victim");
  WriteFile(victim, "another user's data");
  keep_temp_ = true;
  struct Case {
    const char* what;
    std::function<void()> plant;
    std::string reason;
  } cases[] = {
      {"a link to another file", [&] { symlink(victim.c_str(), temp_file_.c_str()); },
       "It is a symbolic link"},
      {"a link to the test file", [&] { symlink(test_file_.c_str(), temp_file_.c_str()); }, ""},
      {"a dangling link", [&] { symlink(dir_.File("made-by-root").c_str(), temp_file_.c_str()); },
       "It is a symbolic link"},
      {"a hard link to another file", [&] { link(victim.c_str(), temp_file_.c_str()); },
       "It is a file with other hard links"},
      {"another user's file",
       [&] {
         WriteFile(temp_file_, "theirs");
         chown(temp_file_.c_str(), 65534, 65534);
       },
       "It is another user's file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.reason == "It is another user's file" && geteuid() != 0) continue;  // needs root
    c.plant();
    const BinaryResult result = RunCliBinary(Arguments({"--passes", "1", "--raw-size", "1"}));
    EXPECT_EQ(result.exit_code, 1);
    const std::string expected =
        c.reason.empty() ? "Cannot create file \"" + temp_file_ + "\". It is the test file \"" +
                               test_file_ + "\", which is only read.\n"
                         : "Cannot create file \"" + temp_file_ + "\". " + c.reason + ".\n";
    EXPECT_EQ(result.err, expected);
    EXPECT_EQ(ReadFile(victim), "another user's data");
    EXPECT_FALSE(Exists(dir_.File("made-by-root")));
    EXPECT_EQ(unlink(temp_file_.c_str()), 0) << "the name was removed";
  }
}

// Case 3: a chart that would overwrite the test file fails before the sweep; one whose name holds
// a link fails after it, the link and its target left alone.
TEST_F(CliTrustTest, TheChartIsWrittenOnlyAsANewFile) {
  const std::string hard = dir_.File("hard.svg");
  ASSERT_EQ(link(test_file_.c_str(), hard.c_str()), 0);
  for (const std::string& chart : {test_file_, hard}) {
    const BinaryResult result = RunCliBinary(Arguments({"--sweep", "4K..8K", "--chart", chart}));
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "");  // not a single size measured
    EXPECT_EQ(result.err, "Cannot create file \"" + chart + "\". It is the test file \"" +
                              test_file_ + "\", which is only read.\n");
  }
  const std::string victim = dir_.File("victim");
  WriteFile(victim, "keep");
  ASSERT_EQ(symlink(victim.c_str(), dir_.File("chart.svg").c_str()), 0);
  const BinaryResult linked =
      RunCliBinary(Arguments({"--sweep", "4K..8K", "--passes", "1", "--chart", dir_.File("chart.svg")}));
  EXPECT_EQ(linked.exit_code, 1);
  EXPECT_EQ(linked.err, "Cannot create file \"" + dir_.File("chart.svg") +
                            "\". It is a symbolic link.\n");
  EXPECT_EQ(ReadFile(victim), "keep");
}

// A chart that a full drive can't hold leaves no file, an older chart at the name whole; a
// read-only drive refuses it before the sweep.
TEST_F(CliTrustTest, AChartOnAFullOrReadOnlyDriveLeavesNothing) {
  const std::string folder = dir_.File("drive");
  Tmpfs drive(folder, "64k");
  if (!drive.Mounted()) GTEST_SKIP() << drive.Reason();
  const std::string chart = folder + "/c.svg";
  ASSERT_EQ(RunCliBinary(Arguments({"--passes", "1", "--raw-size", "1", "--sweep", "4K..4K", "--chart", chart})).exit_code, 0);
  const std::string old_chart = ReadFile(chart);
  // Adds to the fill file until the drive takes no more.
  const auto fill_up = [&] {
    const int fd = open((folder + "/fill").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    const std::string page(4096, 'f');
    while (write(fd, page.data(), page.size()) > 0) {
    }
    close(fd);
  };
  for (const bool with_old : {true, false}) {
    SCOPED_TRACE(with_old ? "an older chart" : "no chart");
    if (!with_old) {
      ASSERT_EQ(unlink(chart.c_str()), 0);
    }
    fill_up();
    const BinaryResult full = RunCliBinary(Arguments({"--passes", "1", "--raw-size", "1", "--sweep", "4K..4K", "--chart", chart}));
    EXPECT_EQ(full.exit_code, 1);
    EXPECT_EQ(full.err, "Stream write error.\nCause: " + SystemMessage(ENOSPC) + "\n");
    EXPECT_EQ(SplitLines(full.out).size(), 2u);
    const std::vector<std::string> left =
        with_old ? std::vector<std::string>{"c.svg", "fill"} : std::vector<std::string>{"fill"};
    EXPECT_EQ(Names(folder), left);
    if (with_old) {
      EXPECT_EQ(ReadFile(chart), old_chart);
    }
  }
  ASSERT_TRUE(drive.MakeReadOnly());
  const BinaryResult read_only =
      RunCliBinary(Arguments({"--passes", "1", "--raw-size", "1", "--sweep", "4K..64K", "--chart", chart}));
  EXPECT_EQ(read_only.exit_code, 1);
  EXPECT_EQ(read_only.out, "");
  EXPECT_EQ(read_only.err,
            "Cannot create file \"" + chart + "\". " + SystemMessage(EROFS) + ".\n");
}

// The test file is only ever read: a history that names it, under any name, is refused before
// the run and nothing is added to it; one at the temp file's name too, which the next run would
// remove.
TEST_F(CliTrustTest, AHistoryThatIsTheTestFileIsRefusedBeforeTheRun) {
  const std::string hard = dir_.File("hard.bin");
  ASSERT_EQ(link(test_file_.c_str(), hard.c_str()), 0);
  const std::string soft = dir_.File("soft.bin");
  ASSERT_EQ(symlink(test_file_.c_str(), soft.c_str()), 0);
  const std::string is_test_file =
      "\". It is the test file \"" + test_file_ + "\", which is only read";
  for (const std::string& history : {test_file_, dir_.File("./test.bin"), hard, soft}) {
    SCOPED_TRACE(history);
    const BinaryResult text =
        RunCliBinary(Arguments({"--passes", "1", "--raw-size", "1", "--history", history}));
    EXPECT_EQ(text.exit_code, 1);
    EXPECT_EQ(text.out, "");
    EXPECT_EQ(text.err, "Cannot open file \"" + history + is_test_file + ".\n");
  }
  const BinaryResult json = RunCliBinary(Arguments(
      {"--passes", "1", "--raw-size", "1", "--format", "json", "--history", test_file_}));
  EXPECT_EQ(json.exit_code, 1);
  const nlohmann::json document = nlohmann::json::parse(json.out);
  EXPECT_EQ(document["error"], "Cannot open file \"" + test_file_ + is_test_file + ".");
  EXPECT_EQ(document["phases"], nlohmann::json::array());

  const BinaryResult at_temp =
      RunCliBinary(Arguments({"--passes", "1", "--raw-size", "1", "--history", temp_file_}));
  EXPECT_EQ(at_temp.exit_code, 1);
  EXPECT_EQ(at_temp.out, "");
  EXPECT_EQ(at_temp.err, "Cannot open file \"" + temp_file_ + "\". It is the temp file \"" +
                             temp_file_ + "\", which runs make and remove.\n");
}

// Case 4: a character device or a FIFO as the test file is refused at once, without a read.
TEST_F(CliTrustTest, ATestFileThatCantBeReadSafelyIsRefusedAtOnce) {
  ASSERT_EQ(mkfifo(dir_.File("fifo").c_str(), 0600), 0);
  for (const std::string& name : {std::string("/dev/zero"), dir_.File("fifo")}) {
    const BinaryResult result = RunBinary(
        KORVEX_CLI, dir_, {"--test-file", name, "--temp-path", temp_path_}, {}, [] { alarm(20); });
    EXPECT_EQ(result.exit_code, 1) << name;
    EXPECT_EQ(result.err, "Cannot open file \"" + name +
                              "\". It is not a regular file or a block device.\n");
  }
}

// Case 6: each signal during a write pass removes the temp file, gives the lines so far and
// exits with 128 + its number; in JSON the document says what ended the run.
TEST_F(CliTrustTest, ASignalEndsTheRunAndLeavesNothingBehind) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    for (const bool json : {false, true}) {
      const std::string name = sigabbrev_np(signal_number);
      SCOPED_TRACE(name + (json ? " json" : " text"));
      LiveCli cli(LongRun(json ? std::vector<std::string>{"--format", "json"}
                               : std::vector<std::string>{}),
                  err_file_);
      if (json) {
        // Nothing is written before the end: the temp file shows the write phases have begun.
        for (int i = 0; i < 2000 && !Exists(temp_file_); ++i) usleep(5000);
      } else {
        ASSERT_TRUE(cli.WaitFor("TFileStream read-write 1: "));
      }
      cli.Signal(signal_number);
      const int exit_code = cli.Wait();
      const std::string out = cli.Rest();
      EXPECT_EQ(exit_code, 128 + signal_number);
      EXPECT_EQ(WithoutNotes(ReadFile(err_file_)), "Interrupted by SIG" + name + "\n");
      EXPECT_FALSE(Exists(temp_file_));
      if (json) {
        const auto document = nlohmann::json::parse(out);
        EXPECT_EQ(document["error"], "Interrupted by SIG" + name);
        EXPECT_GE(document["phases"].size(), 2u);
      } else {
        EXPECT_EQ(out.back(), '\n');
        EXPECT_EQ(Count(out, "TFileStream read average: "), 1u);
      }
    }
  }
}

// Case 6, the closed output: `korvex-cli ... | head -n 3` ends quietly with 141 as soon as a
// line finds no reader, its temp file removed although the pass line comes before the removal.
TEST_F(CliTrustTest, AClosedOutputEndsTheRunQuietly) {
  LiveCli cli(LongRun(), err_file_);
  ASSERT_TRUE(cli.WaitFor("TFileStream read-write 1: "));
  cli.CloseOutput();
  EXPECT_EQ(cli.Wait(), 141);
  EXPECT_EQ(WithoutNotes(ReadFile(err_file_)), "");
  EXPECT_FALSE(Exists(temp_file_));
}

// CSV's rows come as each pass ends, not at the end of the run, so a closed output ends the run
// there as in text, and the rows so far are out.
TEST_F(CliTrustTest, CsvRowsComeAsEachPassEndsAndAClosedOutputEndsTheRun) {
  LiveCli cli(LongRun({"--format", "csv"}), err_file_);
  EXPECT_EQ(cli.ReadLine(), "phase,buffer_size,pass,bytes,nanoseconds,mb_per_s,mib_per_s\r\n");
  ASSERT_TRUE(cli.WaitFor("TFileStream read-write,65536,1,"));
  cli.CloseOutput();
  EXPECT_EQ(cli.Wait(), 141);
  EXPECT_EQ(WithoutNotes(ReadFile(err_file_)), "");
  EXPECT_FALSE(Exists(temp_file_));
}

// Case 7: results that can't be written are an error, in text and JSON.
TEST_F(CliTrustTest, AFullOutputIsAWriteError) {
  for (const char* format : {"text", "json"}) {
    const BinaryResult result = RunBinary(
        KORVEX_CLI, dir_, Arguments({"--passes", "1", "--raw-size", "1", "--format", format}), {},
        [] {
          const int full = open("/dev/full", O_WRONLY);
          dup2(full, 1);
        });
    EXPECT_EQ(result.exit_code, 1) << format;
    EXPECT_EQ(result.err, "korvex-cli: write error: No space left on device\n") << format;
  }
}

// Case 8: a second run on the same temp file (of another test file, as a stream shares its test
// file with nobody), whichever phases it runs, is refused before it writes; the first runs to
// its end undisturbed, every pass rated on its whole file.
TEST_F(CliTrustTest, ASecondRunOnTheSameTempFileIsRefused) {
  const std::string other_test_file = dir_.File("other.bin");
  WriteFile(other_test_file, "other");
  LiveCli first(LongRun({}, "20"), err_file_);
  ASSERT_TRUE(first.WaitFor("TFileStream read-write 1: "));
  const std::string refused = "Cannot create file \"" + temp_file_ +
                              "\". It is a file in use by another process.\n";
  for (const std::vector<std::string>& second :
       {std::vector<std::string>{"--passes", "1", "--raw-size", "1"},
        std::vector<std::string>{"--sweep", "4K..4K", "--passes", "1", "--raw-size", "1"}}) {
    std::vector<std::string> arguments{"--test-file", other_test_file, "--temp-path", temp_path_};
    arguments.insert(arguments.end(), second.begin(), second.end());
    const BinaryResult result = RunCliBinary(arguments);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, refused);
  }
  EXPECT_EQ(first.Wait(), 0);
  const std::string out = first.Rest();
  EXPECT_EQ(WithoutNotes(ReadFile(err_file_)), "");
  EXPECT_EQ(Count(out, "AssignFile() write average: "), 1u) << out;
  EXPECT_EQ(Count(out, "(-"), 0u) << "a pass rated on a missing file: " << out;
}

// Case 8 from the start: the first run holds its temp file's name while it still reads, so a
// second run with the write test (of a given test file, or one it would make) is refused before
// it measures or makes anything; a run with only the reads takes no name and still goes on.
TEST_F(CliTrustTest, ASecondRunIsRefusedWhileTheFirstStillReads) {
  const std::string other_test_file = dir_.File("other.bin");
  WriteFile(other_test_file, "other");
  LiveCli first(Arguments({"--buffer-size", "512", "--passes", "100", "--raw-size", "1"}),
                err_file_);
  ASSERT_TRUE(first.WaitFor("TFileStream read 1: "));
  const std::string refused = "Cannot create file \"" + temp_file_ +
                              "\". It is a file in use by another process.\n";
  for (const std::vector<std::string>& second :
       {std::vector<std::string>{"--test-file", other_test_file},
        std::vector<std::string>{"--test-size", "1M"},
        std::vector<std::string>{"--test-file", other_test_file, "--sweep", "4K..4K"}}) {
    std::vector<std::string> arguments{"--temp-path", temp_path_,   "--passes",
                                       "1",           "--raw-size", "1"};
    arguments.insert(arguments.end(), second.begin(), second.end());
    const BinaryResult result = RunCliBinary(arguments);
    EXPECT_EQ(result.exit_code, 1) << second[0];
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, refused);
    EXPECT_EQ(result.notes, std::vector<std::string>{});
  }
  const BinaryResult reads = RunCliBinary({"--test-file", other_test_file, "--temp-path",
                                           temp_path_, "--passes", "1", "--no-write-test"});
  EXPECT_EQ(reads.exit_code, 0) << reads.err;
  for (const std::string& name : Names(dir_.Path())) {
    EXPECT_NE(name.rfind("korvex-testfile-", 0), 0u) << "a test file was made: " << name;
  }
  first.Signal(SIGINT);
  EXPECT_EQ(first.Wait(), 130);
  const std::string out = first.Rest();
  EXPECT_EQ(out.find("write"), std::string::npos) << "the first run got past its reads: " << out;
}

// Case 10: a block device is read, read-only, with its real size in the header and the rates. It
// is the drive itself: no note takes /dev's file system (in memory) for it, the metadata
// describe the device, and an uncached run's passes are the drive's.
TEST_F(CliTrustTest, ABlockDeviceIsReadWithItsRealSize) {
  const LoopDevice loop(test_file_);
  if (!loop.Attached()) GTEST_SKIP() << loop.Reason();
  const BinaryResult result =
      RunBinary(KORVEX_CLI, dir_,
                {"--test-file", loop.Name(), "--passes", "1", "--no-write-test", "--format", "json"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  const auto document = nlohmann::json::parse(result.out);
  ASSERT_EQ(document["phases"].size(), 2u);
  for (const auto& phase : document["phases"]) {
    EXPECT_EQ(phase["passes"][0]["bytes"], 16 << 20);
    EXPECT_GT(phase["passes"][0]["mb_per_s"], 0);
  }
  EXPECT_EQ(document["notes"], nlohmann::json::array());
  const auto& file_system = document["metadata"]["test_file"]["file_system"];
  EXPECT_EQ(file_system["type"], "block device");
  EXPECT_EQ(file_system["source"], loop.Name());
  EXPECT_EQ(file_system["in_memory"], false);
  EXPECT_EQ(file_system["device"]["size_bytes"], 16 << 20);
  EXPECT_EQ(file_system["free_bytes"], nullptr);
  const BinaryResult text = RunBinary(
      KORVEX_CLI, dir_, {"--test-file", loop.Name(), "--passes", "1", "--no-write-test"});
  EXPECT_EQ(SplitLines(text.out)[0], "Test File size: 16.00 MB");
  EXPECT_TRUE(text.notes.empty()) << text.notes[0];
  const BinaryResult uncached =
      RunBinary(KORVEX_CLI, dir_,
                {"--test-file", loop.Name(), "--passes", "1", "--no-write-test", "--uncached"});
  EXPECT_EQ(uncached.exit_code, 0) << uncached.err;
  EXPECT_EQ(SplitLines(uncached.out)[0],
            "Uncached: page cache dropped before each read pass, writes flushed to the drive");
  EXPECT_TRUE(uncached.notes.empty()) << uncached.notes[0];
}

}  // namespace
}  // namespace korvex::test
