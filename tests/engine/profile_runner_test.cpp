// Profile tests on real files in a temporary folder, through the page cache so that any file
// system serves: the figures add up, a write test changes only its own file and never its size,
// a read test changes nothing, and the file a profile makes is private, never one that was
// there, and gone afterwards.
#include "engine/profile/ProfileRunner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "engine/profile/ProfileRun.h"
#include "platform/errors/Exceptions.h"
#include "platform/os/FaultEnv.h"
#include "platform/os/Interruption.h"
#include "tests/support/TempDir.h"
#include "tests/support/UnderWine.h"

namespace korvex {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;
using ::testing::ThrowsMessage;

constexpr std::int64_t kMiB = 1 << 20;

// Two passes of 20 ms each; the first number is the duration_nanos that each pass's measured time
// is held against.
ProfileSettings Short() { return {20'000'000, 2}; }

// Byte i is i * 131 mod 251, so the text starts 0, 131, 11 and repeats only every 251 bytes. As
// 4096 is no multiple of 251 (it leaves 80), neighbouring blocks differ, and a block put in the
// wrong place would show in a comparison.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 131 % 251);
  return bytes;
}

TEST(ProfileRunner, FiguresOfEveryShapeAddUp) {
  TempDir dir;
  const std::string name = dir.File("data");
  WriteFile(name, Pattern(2 * kMiB));
  const IoFile file(name, IoFile::Access::ReadWrite, false);
  for (const ProfileTest test : {ProfileTest{4096, 1, 1, true}, ProfileTest{4096, 8, 1, true},
                                 ProfileTest{4096, 4, 3, true}, ProfileTest{65536, 4, 1, false}}) {
    for (const Direction direction : {Direction::Read, Direction::Write}) {
      const TestFigures figures = RunProfileTest(file, test, direction, Short());
      // Fatal, since the sums below mean nothing if a pass is absent.
      ASSERT_EQ(figures.passes.size(), 2u) << TestName(test);
      std::uint64_t transfers = 0;
      for (const PassFigures& pass : figures.passes) {
        EXPECT_GT(pass.transfers, 0) << TestName(test);
        // Only whole blocks count as transfers, so the bytes are an exact multiple of the block
        // size.
        EXPECT_EQ(pass.bytes, pass.transfers * test.block_size);
        // Every transfer leaves exactly one latency sample. The cast is there because the transfer
        // count is signed and the histogram's count is not.
        EXPECT_EQ(pass.latency.Count(), static_cast<std::uint64_t>(pass.transfers));
        // A pass lasts its duration and ends with the transfers in flight.
        EXPECT_GE(pass.nanoseconds, Short().duration_nanos);
        EXPECT_GT(pass.MegabytesPerSecond(), 0);
        // Both sides are bytes per second, a megabyte being 10^6 bytes. The tolerance is one part
        // in a million: at 100 MB/s the two may differ by 100 bytes per second.
        EXPECT_NEAR(pass.Iops() * test.block_size, pass.MegabytesPerSecond() * 1e6,
                    pass.MegabytesPerSecond());
        transfers += pass.transfers;
      }
      // The latency of the whole test merges the histograms of its passes, losing and doubling
      // none.
      EXPECT_EQ(figures.Latency().Count(), transfers);
    }
  }
  // Checked after all the write shapes have run, so a write past the end by any of them would show
  // as growth.
  EXPECT_EQ(file.Size(), 2 * kMiB);
}

TEST(ProfileRunner, ReadsLeaveTheFileAsItWasAndWritesPutNewBytes) {
  TempDir dir;
  const std::string name = dir.File("data");
  const std::string before = Pattern(kMiB);
  WriteFile(name, before);
  {
    // The inner scope closes the file before its content is read back.
    const IoFile file(name, IoFile::Access::Read, false);
    RunProfileTest(file, {4096, 4, 2, true}, Direction::Read, Short());
  }
  EXPECT_EQ(ReadFile(name), before);
  {
    const IoFile file(name, IoFile::Access::ReadWrite, false);
    RunProfileTest(file, {4096, 1, 1, false}, Direction::Write, Short());
  }
  const std::string after = ReadFile(name);
  ASSERT_EQ(after.size(), before.size());
  // Only the first block is compared, so the test relies on a shape whose writes reach the start
  // of the file within a pass.
  EXPECT_NE(after.substr(0, 4096), before.substr(0, 4096));
}

// A mixed test, at depth 1 and queued, on one and on several threads: its reads and writes add
// up to the whole, and each thread's issued transfers hold exactly the set share of reads (to
// within the one hundred it is in the middle of).
TEST(ProfileRunner, AMixedTestSplitsItsFiguresByDirection) {
  TempDir dir;
  const std::string name = dir.File("data");
  WriteFile(name, Pattern(2 * kMiB));
  const IoFile file(name, IoFile::Access::ReadWrite, false);
  for (ProfileTest test : {ProfileTest{4096, 1, 1, true}, ProfileTest{4096, 8, 2, true},
                           ProfileTest{65536, 4, 1, false}}) {
    test.transfers = Transfers::Mixed;
    test.read_percent = 70;
    // Wine's transfers are slower: a longer pass gives the share its 200 transfers there too.
    ProfileSettings settings = Short();
    if (test::UnderWine()) settings.duration_nanos *= 5;
    const TestFigures figures = RunProfileTest(file, test, Direction::Mixed, settings);
    const TestFigures reads = figures.Part(Direction::Read);
    const TestFigures writes = figures.Part(Direction::Write);
    EXPECT_EQ(reads.direction, Direction::Read);
    ASSERT_EQ(reads.passes.size(), figures.passes.size());
    for (std::size_t i = 0; i < figures.passes.size(); ++i) {
      const PassFigures& all = figures.passes[i];
      EXPECT_EQ(reads.passes[i].transfers + writes.passes[i].transfers, all.transfers);
      EXPECT_EQ(reads.passes[i].bytes + writes.passes[i].bytes, all.bytes);
      EXPECT_EQ(reads.passes[i].nanoseconds, all.nanoseconds);
      EXPECT_EQ(reads.passes[i].latency.Count() + writes.passes[i].latency.Count(),
                all.latency.Count());
      ASSERT_GT(all.transfers, 200) << TestName(test);
      EXPECT_NEAR(static_cast<double>(reads.passes[i].transfers), 0.7 * all.transfers,
                  test.threads) << TestName(test);
    }
  }
  EXPECT_EQ(file.Size(), 2 * kMiB);
}

// Each kind of written data is what a write test leaves in the file: zeros, random bytes that
// don't repeat, or each 4 KiB half random and half zeros.
TEST(ProfileRunner, WritesPutTheDataOfTheSetKind) {
  TempDir dir;
  const std::string name = dir.File("data");
  for (const char* kind : {"zeros", "compressible:50", "random"}) {
    WriteFile(name, Pattern(kMiB));
    {
      const IoFile file(name, IoFile::Access::ReadWrite, false);
      ProfileSettings settings = Short();
      settings.data = *ParseWrittenData(kind);
      EXPECT_EQ(settings.data.Name(), kind);
      RunProfileTest(file, {65536, 1, 1, false}, Direction::Write, settings);
    }
    const std::string after = ReadFile(name);
    ASSERT_EQ(after.size(), static_cast<std::size_t>(kMiB));
    const std::string zeros(2048, '\0');
    const std::string first = after.substr(0, 4096);
    SCOPED_TRACE(kind);
    if (std::string(kind) == "zeros") {
      EXPECT_EQ(after, std::string(kMiB, '\0'));
    }
    if (std::string(kind) == "compressible:50") {
      EXPECT_EQ(first.substr(2048), zeros);
      EXPECT_NE(first.substr(0, 2048).find_first_not_of('\0'), std::string::npos);
      EXPECT_NE(first.substr(0, 2048), after.substr(4096, 2048));
    }
    if (std::string(kind) == "random") {
      EXPECT_NE(first.substr(2048), zeros);
    }
  }
}

#ifndef _WIN32  // io_uring's options, of which a completion port has none to set up or refuse
// Every way of setting up the rings moves the same blocks: the figures add up, and a write test
// still puts its data in place. A submission thread is one for all of a pass's workers, and
// when the system refuses it (or a registration) the rings are plain and say why; the other
// workers don't wait for a thread that never comes.
TEST(ProfileRunner, RingOptionsMoveTheSameBlocksAndNameWhatTheSystemRefused) {
  TempDir dir;
  const std::string name = dir.File("data");
  WriteFile(name, Pattern(2 * kMiB));
  const IoFile file(name, IoFile::Access::ReadWrite, false);
  struct Case {
    const char* what;
    QueueOptions queue;
    bool batched;
    enum { kNone, kThread, kRegistration } refused;  // by the system, with EPERM and ENOMEM
    bool thread;                  // the rings share a submission thread
  };
  const Case cases[] = {
      {"plain", {}, false, Case::kNone, false},
      {"unregistered", {.registered = false}, false, Case::kNone, false},
      {"batched", {}, true, Case::kNone, false},
      {"submission thread", {.submission_thread = true}, false, Case::kNone, true},
      {"thread refused", {.submission_thread = true}, false, Case::kThread, false},
      {"registration refused", {}, false, Case::kRegistration, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProfileSettings settings = Short();
    settings.queue = c.queue;
    settings.batched = c.batched;
    settings.data = *ParseWrittenData("zeros");
    for (const Direction direction : {Direction::Read, Direction::Write}) {
      FaultEnv env;
      // The first worker's ring, which would have had the thread.
      if (c.refused == Case::kThread) env.FailNthOf(Call::OpenQueue, 1, EPERM);
      if (c.refused == Case::kRegistration) env.RefuseRegistration(ENOMEM);
      const ScopedEnv scoped(env);
      const TestFigures figures = RunProfileTest(file, {4096, 8, 2, true}, direction, settings);
      for (const PassFigures& pass : figures.passes) {
        EXPECT_GT(pass.transfers, 0);
        EXPECT_EQ(pass.latency.Count(), static_cast<std::uint64_t>(pass.transfers));
      }
      ASSERT_TRUE(figures.rings);
      const RingFacts& rings = *figures.rings;
      EXPECT_EQ(rings.queue.submission_thread, c.thread);
      EXPECT_EQ(rings.thread_refused, c.refused == Case::kThread ? EPERM : 0);
      const bool registered = c.queue.registered && c.refused != Case::kRegistration;
      EXPECT_EQ(rings.queue.registered_file, registered);
      EXPECT_EQ(rings.queue.registered_buffer, registered);
      EXPECT_EQ(rings.queue.registration_refused, c.refused == Case::kRegistration ? ENOMEM : 0);
    }
    // Random blocks over 2 passes cover much of the file: the zeros are where they were written.
    const std::string after = ReadFile(name);
    EXPECT_EQ(after.size(), static_cast<std::size_t>(2 * kMiB));
    EXPECT_EQ(after.substr(after.find('\0') / 4096 * 4096, 4096), std::string(4096, '\0'));
    WriteFile(name, Pattern(2 * kMiB));
  }
  // At depth 1 there is no ring to tell of.
  EXPECT_FALSE(RunProfileTest(file, {4096, 1, 1, true}, Direction::Read, Short()).rings);
}

// Polled completions are tried with one read before the test: a drive without polled queues
// fails it (EOPNOTSUPP), and the test runs on plain rings and says why; any other failure of
// that read ends the test, never counted as done.
TEST(ProfileRunner, PolledCompletionsAreTriedFirstAndRefusedClearly) {
  TempDir dir;
  const std::string name = dir.File("data");
  WriteFile(name, Pattern(kMiB));
  const IoFile file(name, IoFile::Access::Read, false);
  ProfileSettings settings = Short();
  settings.queue.polled = true;
  {
    FaultEnv env;
    env.FailNthOf(Call::QueuedRead, 1, EOPNOTSUPP);
    const ScopedEnv scoped(env);
    const TestFigures figures = RunProfileTest(file, {4096, 4, 1, true}, Direction::Read, settings);
    ASSERT_TRUE(figures.rings);
    EXPECT_EQ(figures.rings->polled_refused, EOPNOTSUPP);
    EXPECT_FALSE(figures.rings->queue.polled);
    EXPECT_GT(figures.passes.at(0).transfers, 0);
  }
  FaultEnv env;
  env.FailNthOf(Call::QueuedRead, 1, EIO);
  const ScopedEnv scoped(env);
  EXPECT_THAT([&] { RunProfileTest(file, {4096, 4, 1, true}, Direction::Read, settings); },
              ThrowsMessage<EReadError>("Cannot read file \"" + name + "\". Input/output error"));
}
#endif

TEST(WrittenData, NamesAreTakenAndOthersRefused) {
  for (const char* good : {"random", "zeros", "compressible:0", "compressible:100"}) {
    ASSERT_TRUE(ParseWrittenData(good)) << good;
    EXPECT_EQ(ParseWrittenData(good)->Name(), good);
  }
  for (const char* bad : {"", "Random", "zero", "compressible", "compressible:", "compressible:101",
                          "compressible:-1", "compressible:5%", "compressible:0050"}) {
    EXPECT_FALSE(ParseWrittenData(bad)) << bad;
  }
}

// Three bytes hold no whole block of 4096, so there is no offset to read from; the message names
// the file and the block size.
TEST(ProfileRunner, AFileSmallerThanOneBlockIsAnError) {
  TempDir dir;
  WriteFile(dir.File("small"), "abc");
  const IoFile file(dir.File("small"), IoFile::Access::Read, false);
  EXPECT_THAT([&] { RunProfileTest(file, {4096, 1, 1, true}, Direction::Read, Short()); },
              ThrowsMessage<EReadError>("Cannot read file \"" + dir.File("small") +
                                        "\". It is smaller than one block of 4096 bytes"));
}

TEST(ProfileRun, AUsersFileIsOnlyRead) {
  TempDir dir;
  const std::string before = Pattern(2 * kMiB);
  WriteFile(dir.File("mine"), before);
  ProfileRunInputs inputs{FindProfile("real"), dir.File("mine"), dir.Path(), kMiB, false,
                          {10'000'000, 1}};
  std::vector<std::string> seen;
  RunProfile(
      inputs, [&](const ProfilePlace& place) { seen.push_back("on " + place.path); },
      [&](const TestFigures& figures) {
        seen.push_back(TestName(figures.test) +
                       (figures.direction == Direction::Read ? " read" : " write"));
      });
  // The place comes first, named by the user's file.
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), "on " + dir.File("mine"));
  seen.erase(seen.begin());
  EXPECT_EQ(seen, (std::vector<std::string>{"SEQ1M Q1T1 read", "RND4K Q1T1 read"}));
  EXPECT_EQ(ReadFile(dir.File("mine")), before);
}

TEST(ProfileRun, AMadeFileIsReadThenWrittenPerTest) {
  TempDir dir;
  ProfileRunInputs inputs{FindProfile("real"), "", dir.Path(), 2 * kMiB, false, {10'000'000, 1}};
  std::vector<std::string> seen;
  std::optional<ProfilePlace> place;
  RunProfile(
      inputs,
      [&](const ProfilePlace& starting) {
        EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "the place comes before the file";
        place = starting;
      },
      [&](const TestFigures& figures) {
        seen.push_back(TestName(figures.test) +
                       (figures.direction == Direction::Read ? " read" : " write"));
      });
  ASSERT_TRUE(place);
  EXPECT_EQ(place->path, dir.Path());
  EXPECT_EQ(seen, (std::vector<std::string>{"SEQ1M Q1T1 read", "SEQ1M Q1T1 write",
                                            "RND4K Q1T1 read", "RND4K Q1T1 write"}));
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

#ifndef _WIN32  // a signal to itself; Windows' Ctrl+C goes to every process of the console
// A signal ends the profile at the next pass, not inside one: the test under way gives no
// figures, and the made file is gone.
TEST(ProfileRun, ASignalEndsItBetweenPassesAndRemovesTheFile) {
  TempDir dir;
  CatchInterruptions();
  ProfileRunInputs inputs{FindProfile("real"), "", dir.Path(), 2 * kMiB, false, {10'000'000, 3}};
  std::vector<Direction> seen;
  EXPECT_THAT(
      [&] {
        RunProfile(
            inputs, [](const ProfilePlace&) {},
            [&](const TestFigures& figures) {
              seen.push_back(figures.direction);
              kill(getpid(), SIGINT);
            });
      },
      ThrowsMessage<EInterrupted>("Interrupted by SIGINT"));
  ClearInterruption();
  EXPECT_EQ(seen, std::vector<Direction>{Direction::Read});
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}
#endif

// A stop requested from another thread during a pass ends the run within a transfer, at any
// depth and in either direction: the stopped test gives no figures and the made file is gone.
// The stop comes 50 ms into a pass of a second, so one that waits for the pass's end shows as a
// run that ends without the error.
TEST(ProfileRun, AStopFromAnotherThreadEndsAPassAtOnceAndRemovesTheFile) {
  for (const ProfileTest test : {ProfileTest{4096, 1, 1, true}, ProfileTest{65536, 8, 1, false}}) {
    for (const Direction stopped : {Direction::Read, Direction::Write}) {
      TempDir dir;
      const Profile profile{"one", {test}};
      StopRequest stop;
      std::jthread stopper;
      ProfileRunInputs inputs{&profile, "", dir.Path(), 2 * kMiB, false, {1'000'000'000, 1}};
      inputs.settings.stop = &stop;
      inputs.settings.pass_starting = [&](const ProfileTest&, Direction direction, int pass) {
        EXPECT_EQ(pass, 1);
        if (direction != stopped) return;
        stopper = std::jthread([&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          stop.Request();
        });
      };
      std::vector<Direction> seen;
      EXPECT_THAT(
          [&] {
            RunProfile(inputs, [](const ProfilePlace&) {},
                       [&](const TestFigures& figures) { seen.push_back(figures.direction); });
          },
          ThrowsMessage<EInterrupted>("Stopped"))
          << TestName(test);
      stopper = {};
      EXPECT_EQ(seen.size(), stopped == Direction::Read ? 0u : 1u) << TestName(test);
      EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << TestName(test);
    }
  }
}

// A stop while the test file is made removes the part written; one requested before the start
// makes nothing and measures nothing.
TEST(ProfileRun, AStopWhileMakingOrBeforeTheStartLeavesNoFile) {
  for (const bool before_start : {false, true}) {
    TempDir dir;
    StopRequest stop;
    if (before_start) stop.Request();
    ProfileRunInputs inputs{FindProfile("real"), "", dir.Path(), 64 * kMiB, false, {10'000'000, 1}};
    inputs.settings.stop = &stop;
    int pieces = 0;
    inputs.making = [&](std::int64_t written, std::int64_t size) {
      EXPECT_LT(written, size) << "the stop comes at the first piece";
      ++pieces;
      stop.Request();
    };
    int done = 0;
    EXPECT_THAT(
        [&] { RunProfile(inputs, [](const ProfilePlace&) {}, [&](const TestFigures&) { ++done; }); },
        ThrowsMessage<EInterrupted>("Stopped"));
    EXPECT_EQ(pieces, before_start ? 0 : 1);
    EXPECT_EQ(done, 0);
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
  }
}

}  // namespace
}  // namespace korvex
