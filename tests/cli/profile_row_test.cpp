// The rows of the user's own that --row takes, and the ones it refuses with what is wrong.
#include "cli/options/ProfileRow.h"

#include <gtest/gtest.h>

#include <string>

namespace korvex {
namespace {

TEST(ProfileRow, GoodRowsGiveTheirTest) {
  struct Case {
    const char* text;
    ProfileTest test;
    const char* name;
  };
  // Several rows sit exactly on a limit: SEQ64M:Q16T1 needs 1 x 16 x 64M = 1G of buffers, and
  // Q32768 and T1024 are the largest depth and thread count taken. Each has a partner just past
  // the limit among the bad rows below.
  const Case cases[] = {
      {"RND16K:Q4T2", {16384, 4, 2, true}, "RND16K Q4T2"},
      {"SEQ1M:Q8T1:write", {1 << 20, 8, 1, false, Transfers::Write}, "SEQ1M Q8T1"},
      {"SEQ128K:Q32T1:read", {128 << 10, 32, 1, false, Transfers::Read}, "SEQ128K Q32T1"},
      {"RND4K:Q32T1:mix70", {4096, 32, 1, true, Transfers::Mixed, 70}, "RND4K Q32T1 mix70"},
      {"RND4K:Q1T1:mix", {4096, 1, 1, true, Transfers::Mixed, 55}, "RND4K Q1T1 mix55"},
      {"RND4K:Q1T1:mix0", {4096, 1, 1, true, Transfers::Mixed, 0}, "RND4K Q1T1 mix0"},
      {"SEQ64M:Q16T1", {64 << 20, 16, 1, false}, "SEQ64M Q16T1"},
      {"RND4K:Q32768T1", {4096, 32768, 1, true}, "RND4K Q32768T1"},
      {"RND4K:Q1T1024", {4096, 1, 1024, true}, "RND4K Q1T1024"},
  };
  for (const Case& c : cases) {
    std::string error;
    // The 55 is the read percentage for a row that says mix without a number, so RND4K:Q1T1:mix is
    // named mix55, while mix0 and mix70 keep their own.
    const auto test = ParseProfileRow(c.text, 55, error);
    // A fatal check, because the lines below dereference the result.
    ASSERT_TRUE(test) << c.text << ": " << error;
    EXPECT_EQ(test->block_size, c.test.block_size) << c.text;
    EXPECT_EQ(test->queue_depth, c.test.queue_depth) << c.text;
    EXPECT_EQ(test->threads, c.test.threads) << c.text;
    EXPECT_EQ(test->random, c.test.random) << c.text;
    EXPECT_EQ(test->transfers, c.test.transfers) << c.text;
    // The other rows give no percentage in the table, so it is compared for mixed transfers alone.
    if (c.test.transfers == Transfers::Mixed) {
      EXPECT_EQ(test->read_percent, c.test.read_percent) << c.text;
    }
    // The name shows the mix but not read or write: SEQ1M:Q8T1:write is named just "SEQ1M Q8T1".
    EXPECT_EQ(TestName(*test), c.name);
  }
}

TEST(ProfileRow, BadRowsSayWhatIsWrong) {
  // The refused row is appended as typed, so for an empty row the message ends after "not ".
  const std::string shape =
      "--row takes RND or SEQ, a block size in K or M, Q and T, as RND4K:Q32T1 or "
      "SEQ1M:Q8T1:write, not ";
  struct Case {
    const char* text;
    std::string error;
  };
  // A number that is too long, as Q1234567890, fails on shape and not on depth. SEQ64M:Q16T2 comes
  // to 2 x 16 x 64M = 2G. SEQ64M:Q16T1 passes without a mix but is refused with one, so a mixed
  // row counts for more than T x Q x block size.
  const Case cases[] = {
      {"", shape},
      {"RND4K", shape + "RND4K"},
      {"rnd4k:q1t1", shape + "rnd4k:q1t1"},
      {"RND4096:Q1T1", shape + "RND4096:Q1T1"},
      {"RND4G:Q1T1", shape + "RND4G:Q1T1"},
      {"RND4K:Q1", shape + "RND4K:Q1"},
      {"RND4K:T1", shape + "RND4K:T1"},
      {"RND4K:Q1T1x", shape + "RND4K:Q1T1x"},
      {"RND4K:Q-1T1", shape + "RND4K:Q-1T1"},
      {"RND4K:Q1234567890T1", shape + "RND4K:Q1234567890T1"},
      {"RND2K:Q1T1", "--row RND2K:Q1T1: the block size is a multiple of 4K up to 64M"},
      {"RND0K:Q1T1", "--row RND0K:Q1T1: the block size is a multiple of 4K up to 64M"},
      {"SEQ128M:Q1T1", "--row SEQ128M:Q1T1: the block size is a multiple of 4K up to 64M"},
      {"RND4K:Q0T1", "--row RND4K:Q0T1: Q and T are at least 1"},
      {"RND4K:Q1T0", "--row RND4K:Q1T0: Q and T are at least 1"},
      {"RND4K:Q32769T1",
       "--row RND4K:Q32769T1: Q32769 is deeper than io_uring allows (32768 entries a ring)"},
      {"RND4K:Q1T1025", "--row RND4K:Q1T1025: T1025 is more than 1024 threads"},
      {"RND4K:Q1T1:mix101",
       "--row RND4K:Q1T1:mix101: mix takes a percentage of reads from 0 to 100, not 101"},
      {"RND4K:Q1T1:mix-5",
       "--row RND4K:Q1T1:mix-5: mix takes a percentage of reads from 0 to 100, not -5"},
      {"RND4K:Q1T1:both", "--row RND4K:Q1T1:both: the transfers are read, write or mix, not both"},
      {"RND4K:Q1T1:", "--row RND4K:Q1T1:: the transfers are read, write or mix, not "},
      {"SEQ64M:Q16T2",
       "--row SEQ64M:Q16T2: its buffers (T x Q x block size) would take more than 1G"},
      {"SEQ64M:Q16T1:mix",
       "--row SEQ64M:Q16T1:mix: its buffers (T x Q x block size) would take more than 1G"},
  };
  for (const Case& c : cases) {
    // Fresh for each row, so a message left by the row before cannot satisfy the comparison.
    std::string error;
    EXPECT_FALSE(ParseProfileRow(c.text, 70, error)) << c.text;
    // The whole text is compared, so any rewording in the parser has to be repeated in this table.
    EXPECT_EQ(error, c.error) << c.text;
  }
}

}  // namespace
}  // namespace korvex
