// Direct-I/O files, their buffers and the system's queue (io_uring, or a completion port on
// Windows): a memory file system's refusal with its
// message, private exclusive creates, aligned buffers, ring transfers that land where asked, and
// failed and short transfers of both through the fault-injecting Env.
#include "platform/files/IoFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "platform/errors/Exceptions.h"
#include "platform/files/IoRing.h"
#include "platform/os/FaultEnv.h"
#include "platform/os/IoBuffer.h"
#include "platform/os/SystemCodes.h"
#include "tests/support/Failures.h"
#include "tests/support/TempDir.h"
#ifndef _WIN32
#include "tests/support/Tmpfs.h"
#endif

namespace korvex {
namespace {

using test::Exists;
using test::kIoError;
using test::ReadFile;
using test::TempDir;
using test::TextOf;
using test::WriteFile;
using ::testing::ThrowsMessage;

#ifndef _WIN32  // a tmpfs mount; Windows tells of no file system kept in memory
using test::Tmpfs;

// tmpfs keeps file data in memory only, so "direct" I/O there would measure memory: refused,
// for reading and for writing, and fine when buffered.
TEST(IoFile, TmpfsRefusesDirectIOWithAClearMessage) {
  TempDir dir;
  Tmpfs fs(dir.File("mem"), "4m");
  if (!fs.Mounted()) GTEST_SKIP() << fs.Reason();
  const std::string name = dir.File("mem/file");
  WriteFile(name, std::string(8192, 'x'));
  const std::string expected = "Cannot open file \"" + name +
                               "\" for direct I/O: its file system (tmpfs) does not support it";
  EXPECT_THAT([&] { IoFile file(name, IoFile::Access::Read, true); },
              ThrowsMessage<EDirectIORefused>(expected));
  EXPECT_THAT([&] { IoFile file(name, IoFile::Access::ReadWrite, true); },
              ThrowsMessage<EDirectIORefused>(expected));
  const IoFile buffered(name, IoFile::Access::Read, false);
  char block[4096];
  buffered.ReadAt(block, sizeof block, 4096);
  EXPECT_EQ(block[0], 'x');
}
#endif

TEST(IoFile, FailuresNameTheFile) {
  TempDir dir;
  struct Case {
    std::string name;
    std::string message;
  };
  for (const Case& c : {Case{dir.File("none"), TextOf(kNotFound, "No such file or directory")},
                        Case{dir.Path(), TextOf(kIsFolder, "Is a directory")}}) {
    EXPECT_THAT([&] { IoFile file(c.name, IoFile::Access::Read, false); },
                ThrowsMessage<EFOpenError>("Cannot open file \"" + c.name + "\". " + c.message));
  }
  WriteFile(dir.File("short"), "abc");
  const IoFile file(dir.File("short"), IoFile::Access::Read, false);
  char block[4096];
  EXPECT_THAT([&] { file.ReadAt(block, sizeof block, 0); },
              ThrowsMessage<EReadError>("Cannot read file \"" + dir.File("short") +
                                        "\". Short read"));
}

// A failed positioned transfer names the file with the system's text; one that moves nothing is
// short; one that moves less goes on where it stopped.
TEST(IoFile, InjectedFailuresAndShortTransfers) {
  TempDir dir;
  const std::string name = dir.File("f");
  WriteFile(name, std::string(4096, 'f'));
  const IoFile file(name, IoFile::Access::ReadWrite, false);
  char block[4096];
  struct Case {
    Call kind;
    bool fail;  // else shortened to nothing
    const char* message;
  };
  const std::string io_error = TextOf(kIoError, "Input/output error");
  const Case cases[] = {
      {Call::ReadAt, true, "Cannot read file \"%\". "},
      {Call::WriteAt, true, "Cannot write file \"%\". "},
      {Call::ReadAt, false, "Cannot read file \"%\". Short read"},
      {Call::WriteAt, false, "Cannot write file \"%\". Short write"},
  };
  for (const Case& c : cases) {
    FaultEnv env;
    if (c.fail) {
      env.FailNthOf(c.kind, 1, kIoError);
    } else {
      env.ShortenFrom(c.kind, 1, 0);
    }
    const ScopedEnv scoped(env);
    std::string message = std::string(c.message) + (c.fail ? io_error : "");
    message.replace(message.find('%'), 1, name);
    if (c.kind == Call::ReadAt) {
      EXPECT_THAT([&] { file.ReadAt(block, sizeof block, 0); }, ThrowsMessage<EReadError>(message));
    } else {
      EXPECT_THAT([&] { file.WriteAt(block, sizeof block, 0); },
                  ThrowsMessage<EWriteError>(message));
    }
  }
  FaultEnv env;
  env.ShortenFrom(Call::ReadAt, 1, 1000);
  const ScopedEnv scoped(env);
  file.ReadAt(block, sizeof block, 0);
  EXPECT_EQ(env.CallsOf(Call::ReadAt), 5);
  EXPECT_EQ(std::string(block, sizeof block), std::string(4096, 'f'));
}

// Linux aligns every buffer to a huge page; Windows to its allocation granularity (64 KiB), or to
// a large page when it gives them.
TEST(IoBuffer, AlignedToHugePagesAndZeroed) {
#ifdef _WIN32
  constexpr std::size_t kAlignment = 65536;
#else
  constexpr std::size_t kAlignment = IoBuffer::kHugePage;
#endif
  for (const std::size_t size : {std::size_t{1}, IoBuffer::kHugePage, IoBuffer::kHugePage + 1}) {
    const IoBuffer buffer(size);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.Data()) % kAlignment, 0u);
    EXPECT_GE(buffer.Size(), size);
    EXPECT_EQ(buffer.Size() % IoBuffer::kHugePage, 0u);
    EXPECT_EQ(buffer.Data()[buffer.Size() - 1], 0);
  }
}

// Blocks written through the ring at scattered offsets read back through it where they belong.
TEST(IoRing, TransfersLandAtTheirOffsets) {
  TempDir dir;
  const std::string name = dir.File("ring");
  // Sized to 64 blocks beforehand, so each transfer falls inside the file; the zeros can't be
  // mistaken for the letters written later.
  WriteFile(name, std::string(64 * 4096, '\0'));
  const IoFile file(name, IoFile::Access::ReadWrite, false);
  IoBuffer buffer(8 * 4096);
  // Each slot gets its own letter, 'a' for slot 0 up to 'h' for slot 7, so a block that lands in
  // the wrong place is recognised.
  for (unsigned slot = 0; slot < 8; ++slot) {
    std::memset(buffer.Data() + slot * 4096, 'a' + slot, 4096);
  }
  // Each call makes a fresh ring over the same descriptor and buffer and returns only after all
  // eight completions, so the writes are done before anything is read back.
  const auto run = [&](bool write) {
    IoRing ring(8, file.Descriptor(), buffer.Data(), 8 * 4096);
    for (unsigned slot = 0; slot < 8; ++slot) {
      // Slots go to blocks 0, 7, 14 and so on up to 49: distinct and with gaps between them. Slot
      // 2, for example, starts at byte 14 * 4096 = 57344.
      ring.Queue(write, buffer.Data() + slot * 4096, 4096, (slot * 7 % 64) * 4096, slot);
    }
    IoRing::Completion done[8];
    // One Wait may report fewer than eight completions, so the counts are added up until all have
    // arrived. Their order doesn't matter, as each must have moved a full 4096 bytes.
    for (unsigned finished = 0; finished < 8;) {
      const unsigned count = ring.Wait(done, 8);
      for (unsigned i = 0; i < count; ++i) EXPECT_EQ(done[i].result, 4096);
      finished += count;
    }
  };
  run(true);
  // Read without the ring, so a mistake in the offsets that the ring's writes and reads share
  // can't cancel itself out.
  const std::string contents = ReadFile(name);
  for (unsigned slot = 0; slot < 8; ++slot) {
    EXPECT_EQ(contents[(slot * 7 % 64) * 4096 + 100], 'a' + static_cast<char>(slot));
  }
  // Without this clearing the letters from the write would still be in the buffer, and the last
  // check would pass even if nothing were read.
  std::memset(buffer.Data(), 0, 8 * 4096);
  run(false);
  for (unsigned slot = 0; slot < 8; ++slot) EXPECT_EQ(buffer.Data()[slot * 4096 + 5], 'a' + slot);
}

// A queued transfer chosen to fail is not made and its completion, with minus the code, comes
// first; shortened ones move fewer bytes. No ring at all raises the ring's error.
TEST(IoRing, InjectedFailuresAndShortTransfersComeBackInTheirCompletions) {
  TempDir dir;
  const std::string name = dir.File("ring");
  WriteFile(name, std::string(8 * 4096, 'r'));
  const IoFile file(name, IoFile::Access::ReadWrite, false);
  IoBuffer buffer(4 * 4096);
  for (const bool write : {false, true}) {
    const Call kind = write ? Call::QueuedWrite : Call::QueuedRead;
    FaultEnv env;
    env.FailNthOf(kind, 2, kIoError);
    env.ShortenFrom(kind, 3, 512);
    const ScopedEnv scoped(env);
    IoRing ring(4, file.Descriptor(), buffer.Data(), 4 * 4096);
    for (unsigned slot = 0; slot < 4; ++slot) {
      ring.Queue(write, buffer.Data() + slot * 4096, 4096, slot * 4096, slot);
    }
    IoRing::Completion done[4];
    ASSERT_EQ(ring.Wait(done, 4), 1u);
    EXPECT_EQ(done[0].tag, 1u);
    EXPECT_EQ(done[0].result, -kIoError);
    std::map<std::uint32_t, std::int32_t> results;
    while (results.size() < 3) {
      const unsigned count = ring.Wait(done, 4);
      for (unsigned i = 0; i < count; ++i) results[done[i].tag] = done[i].result;
    }
    EXPECT_EQ(results, (std::map<std::uint32_t, std::int32_t>{{0, 4096}, {2, 512}, {3, 512}}));
    EXPECT_EQ(env.CallsOf(kind), 4);
  }
  FaultEnv env;
  env.FailNthOf(Call::OpenQueue, 1, kIoError);
  const ScopedEnv scoped(env);
  EXPECT_THAT([&] { IoRing ring(4, file.Descriptor(), buffer.Data(), 4 * 4096); },
              ThrowsMessage<EInOutError>(std::string("Cannot set up ") + kQueueName + ". " +
                                         TextOf(kIoError, "Input/output error")));
}

}  // namespace
}  // namespace korvex
