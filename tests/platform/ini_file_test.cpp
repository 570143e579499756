#include "platform/formats/IniFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/errors/Exceptions.h"
#include "platform/os/Env.h"
#include "platform/os/FaultEnv.h"
#include "platform/os/SystemCodes.h"
#include "tests/support/Failures.h"
#include "tests/support/TempDir.h"

namespace korvex {
namespace {

using test::Exists;
using test::kIoError;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;
using ::testing::ThrowsMessage;

class IniFileTest : public ::testing::Test {
 protected:
  std::string Get(const std::string& section, const std::string& key) {
    return GetPrivateProfileString(section, key, "<default>", name_);
  }
  bool Set(const std::string& section, const std::string& key, const std::string& value) {
    return WritePrivateProfileString(section, key, value, name_);
  }

  TempDir dir_;
  const std::string name_ = dir_.File("korvex.ini");
};

TEST_F(IniFileTest, FileWrittenFromScratchHoldsTheSectionAndItsKeysInOrder) {
  TIniFile ini(name_);
  EXPECT_FALSE(Exists(name_));  // creating the object touches no file
  EXPECT_EQ(ini.ReadString("Settings", "BufferSize", "1024"), "1024");
  EXPECT_FALSE(Exists(name_));

  ini.WriteString("Settings", "BufferSize", "1024");
  ini.WriteString("Settings", "TestFile", "/");
  ini.WriteString("Settings", "TempPath", "/");
  ini.WriteString("Settings", "Passes", "10");
  ini.WriteString("Settings", "RawSize", "500");
  const std::string expected =
      "[Settings]\r\nBufferSize=1024\r\nTestFile=/\r\nTempPath=/\r\nPasses=10\r\nRawSize=500\r\n";
  EXPECT_EQ(ReadFile(name_), expected);
  EXPECT_EQ(ini.ReadString("Settings", "TestFile", "x"), "/");
  EXPECT_EQ(ini.ReadString("Settings", "RawSize", "x"), "500");

  // Writing the same keys again changes no byte.
  ini.WriteString("Settings", "BufferSize", "1024");
  ini.WriteString("Settings", "RawSize", "500");
  EXPECT_EQ(ReadFile(name_), expected);
}

TEST_F(IniFileTest, KeyLineIsReplacedWhereItStandsAndAllElseIsKept) {
  const std::string before =
      "; written by hand\n"
      "[Other]\r\n"
      "Passes=99\r\n"
      "\r\n"
      "[settings]\n"
      "BufferSize=4096\n"
      "  passes  =  3\n"
      "not a key line\r\n"
      "RawSize=7\r\n"
      "[Last]\n"
      "Key=Value";
  WriteFile(name_, before);
  ASSERT_TRUE(Set("Settings", "Passes", "10"));
  ASSERT_TRUE(Set("Settings", "BufferSize", "$400"));
  EXPECT_EQ(ReadFile(name_),
            "; written by hand\n"
            "[Other]\r\n"
            "Passes=99\r\n"
            "\r\n"
            "[settings]\n"
            "BufferSize=$400\r\n"
            "Passes=10\r\n"
            "not a key line\r\n"
            "RawSize=7\r\n"
            "[Last]\n"
            "Key=Value");
  EXPECT_EQ(Get("Other", "Passes"), "99");
  EXPECT_EQ(Get("Last", "Key"), "Value");
}

TEST_F(IniFileTest, MissingKeyGoesAfterTheSectionsLastKeyLine) {
  WriteFile(name_, "[A]\r\nX=1\r\n; comment\r\n\r\n[Settings]\r\nBufferSize=1\r\n\r\n\r\n[B]\r\n");
  ASSERT_TRUE(Set("Settings", "Passes", "2"));
  ASSERT_TRUE(Set("A", "Y", "3"));
  EXPECT_EQ(ReadFile(name_),
            "[A]\r\nX=1\r\nY=3\r\n; comment\r\n\r\n[Settings]\r\nBufferSize=1\r\nPasses=2\r\n"
            "\r\n\r\n[B]\r\n");

  // A section without key lines gets the key right after its section line, and the file's last
  // line gets a line break when it has none.
  WriteFile(name_, "[Settings]\r\n; nothing yet\r\n[B]\r\nZ=1");
  ASSERT_TRUE(Set("Settings", "Passes", "2"));
  ASSERT_TRUE(Set("B", "Passes", "4"));
  EXPECT_EQ(ReadFile(name_),
            "[Settings]\r\nPasses=2\r\n; nothing yet\r\n[B]\r\nZ=1\r\nPasses=4\r\n");
}

TEST_F(IniFileTest, MissingSectionIsAppendedAtTheEnd) {
  const struct {
    std::string before;
    std::string after;
  } cases[] = {
      {"", "[Settings]\r\nPasses=10\r\n"},
      {"[Other]\r\nA=1\r\n", "[Other]\r\nA=1\r\n[Settings]\r\nPasses=10\r\n"},
      {"[Other]\nA=1\n", "[Other]\nA=1\n[Settings]\r\nPasses=10\r\n"},
      {"[Other]\r\nA=1", "[Other]\r\nA=1\r\n[Settings]\r\nPasses=10\r\n"},
      {"[Other]\r\nA=1\r", "[Other]\r\nA=1\r\n[Settings]\r\nPasses=10\r\n"},
      {"; only a comment", "; only a comment\r\n[Settings]\r\nPasses=10\r\n"},
  };
  for (const auto& c : cases) {
    WriteFile(name_, c.before);
    ASSERT_TRUE(Set("Settings", "Passes", "10"));
    EXPECT_EQ(ReadFile(name_), c.after) << c.before;
    EXPECT_EQ(Get("Settings", "Passes"), "10") << c.before;
  }
}

TEST_F(IniFileTest, ReadsValuesByTheFormatsRules) {
  WriteFile(name_,
            "Loose=before any section\r\n"
            "[Settings]\r\n"
            "Empty=\r\n"
            "Spaced=  two blanks kept  \r\n"
            "Quoted=\"C:\\\"\r\n"
            "Equals=a=b=c\r\n"
            "  Trimmed Key \t=v\r\n"
            "MIXEDcase=m\r\n"
            "Dup=first\r\n"
            "Dup=second\r\n"
            "LfOnly=lf\n"
            "Cr=inner\rcr\r\n"
            "no equals sign\r\n"
            "[ Settings ]\r\n"
            "Later=in the second section of that name\r\n"
            "[Next]\r\n"
            "Next=n\r\n"
            "Last=no line break");
  const struct {
    std::string section, key, value;
  } cases[] = {
      {"Settings", "Empty", ""},  // the key exists: empty, not the default
      {"Settings", "Spaced", "  two blanks kept  "},
      {"Settings", "Quoted", "\"C:\\\""},
      {"Settings", "Equals", "a=b=c"},
      {"Settings", "Trimmed Key", "v"},
      {"settings", "mixedCASE", "m"},
      {"SETTINGS", "Dup", "first"},
      {"Settings", "LfOnly", "lf"},
      {"Settings", "Cr", "inner\rcr"},
      {"Settings", "no equals sign", "<default>"},
      {"Settings", "Later", "<default>"},  // only the first section of a name counts
      {"Settings", "Loose", "<default>"},
      {"Settings", "Next", "<default>"},
      {"Next", "Next", "n"},
      {"Next", "Last", "no line break"},
      {"Missing", "Empty", "<default>"},
  };
  for (const auto& c : cases) EXPECT_EQ(Get(c.section, c.key), c.value) << c.key;
}

// Files from other editors: CR CR LF (or any run of CRs) ends a line, and a UTF-8 byte-order mark
// at the start is skipped when reading and kept when writing.
TEST_F(IniFileTest, TrailingCarriageReturnsAndAByteOrderMark) {
  const std::string bom = "\xEF\xBB\xBF";
  WriteFile(name_, bom + "[Settings]\r\r\nPasses=3\r\r\nRawSize=20\r\r\r\nTestFile=/t\r");
  EXPECT_EQ(Get("Settings", "Passes"), "3");
  EXPECT_EQ(Get("Settings", "RawSize"), "20");
  EXPECT_EQ(Get("Settings", "TestFile"), "/t");
  // What was read can be written back; the mark and the other lines stay, no section is added.
  EXPECT_TRUE(Set("Settings", "Passes", Get("Settings", "Passes")));
  EXPECT_TRUE(Set("Settings", "TempPath", "/tmp/"));
  EXPECT_EQ(ReadFile(name_), bom + "[Settings]\r\r\nPasses=3\r\nRawSize=20\r\r\r\nTestFile=/t\r\n"
                                   "TempPath=/tmp/\r\n");

  // A file of the mark alone gets the section right after it.
  WriteFile(name_, bom);
  EXPECT_TRUE(Set("Settings", "Passes", "4"));
  EXPECT_EQ(ReadFile(name_), bom + "[Settings]\r\nPasses=4\r\n");
}

TEST_F(IniFileTest, LongValueIsSavedWholeAndReadBackCutTo2047) {
  std::string value(3000, 'v');
  for (std::size_t i = 0; i < value.size(); ++i) value[i] = static_cast<char>('a' + i % 26);
  ASSERT_TRUE(Set("Settings", "TestFile", value));
  EXPECT_EQ(ReadFile(name_), "[Settings]\r\nTestFile=" + value + "\r\n");
  EXPECT_EQ(Get("Settings", "TestFile"), value.substr(0, 2047));
  ASSERT_TRUE(Set("Settings", "Passes", std::string(2047, 'p')));
  EXPECT_EQ(Get("Settings", "Passes"), std::string(2047, 'p'));
}

TEST_F(IniFileTest, OddFilesGiveDefaultsAndStayWritable) {
  WriteFile(name_, "");
  EXPECT_EQ(Get("Settings", "Passes"), "<default>");
  ASSERT_TRUE(Set("Settings", "Passes", "1"));
  EXPECT_EQ(ReadFile(name_), "[Settings]\r\nPasses=1\r\n");

  std::string binary;
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7919) % 256);
  WriteFile(name_, binary);
  EXPECT_EQ(Get("Settings", "Passes"), "<default>");
  ASSERT_TRUE(Set("Settings", "Passes", "2"));
  const std::string after = ReadFile(name_);
  EXPECT_EQ(after.substr(0, binary.size()), binary);
  EXPECT_EQ(Get("Settings", "Passes"), "2");

  // A folder by the file's name: nothing can be read or written.
  const std::string folder = dir_.File("folder.ini");
  ASSERT_TRUE(std::filesystem::create_directory(test::Utf8Path(folder)));
  EXPECT_EQ(GetPrivateProfileString("Settings", "Passes", "d", folder), "d");
  EXPECT_FALSE(WritePrivateProfileString("Settings", "Passes", "1", folder));
  EXPECT_EQ(GetPrivateProfileString("Settings", "Passes", "d", dir_.File("no/such.ini")), "d");
  EXPECT_FALSE(WritePrivateProfileString("Settings", "Passes", "1", dir_.File("no/such.ini")));
}

// Names and values that could not be read back as written are refused; the file is not touched.
TEST_F(IniFileTest, RefusesNamesAndValuesThatWouldBreakTheFormat) {
  const struct {
    std::string section, key, value;
  } cases[] = {
      {"Settings", "Passes", "1\r\nRawSize=2"},
      {"Settings", "Passes", "1\n"},
      {"Settings", "Passes", "1\r"},
      {"Settings", "Pas=ses", "1"},
      {"Settings", "Pas\nses", "1"},
      {"Settings", "", "1"},
      {"Settings", "  ", "1"},
      {"Settings", "[Other]", "1"},
      {"Set]tings", "Passes", "1"},
      {"Set\r\ntings", "Passes", "1"},
      {"", "Passes", "1"},
  };
  for (const auto& c : cases) {
    SetLastSystemError(0);
    EXPECT_FALSE(Set(c.section, c.key, c.value)) << c.section << "/" << c.key << "/" << c.value;
    EXPECT_EQ(LastSystemError(), kInvalidArgument);
    EXPECT_FALSE(Exists(name_));
  }
  TIniFile ini(name_);
  EXPECT_THAT([&] { ini.WriteString("Settings", "Passes", "1\r\n"); },
              ThrowsMessage<EIniFileException>("Unable to write to " + name_));
}

// Writing a key to the file, as an action for ThrowsMessage.
auto Writing(TIniFile& ini) {
  return [&ini] { ini.WriteString("Settings", "Passes", "10"); };
}

#ifndef _WIN32  // a read-only mount
// Unmounts on every path, so the test's folder can be removed.
struct Mount {
  std::string path;
  ~Mount() { umount2(path.c_str(), MNT_DETACH); }
};

// A folder on a read-only file system (root ignores permission bits, so a read-only mount is the
// real test there), holding an existing settings file.
TEST(IniFileReadOnlyTest, ReadOnlyFolderGivesTheErrorAndKeepsTheFile) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a read-only tmpfs needs root";
  TempDir dir;
  const std::string folder = dir.File("ro");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
  }
  const Mount mounted{folder};
  const std::string existing = folder + "/korvex.ini";
  WriteFile(existing, "[Settings]\r\nPasses=3\r\n");
  ASSERT_EQ(mount("tmpfs", folder.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m"), 0)
      << std::strerror(errno);

  TIniFile present(existing);
  TIniFile missing(folder + "/new.ini");
  EXPECT_EQ(present.ReadString("Settings", "Passes", "10"), "3");
  EXPECT_THAT(Writing(present),
              ThrowsMessage<EIniFileException>("Unable to write to " + present.FileName()));
  EXPECT_THAT(Writing(missing),
              ThrowsMessage<EIniFileException>("Unable to write to " + missing.FileName()));
  EXPECT_EQ(ReadFile(existing), "[Settings]\r\nPasses=3\r\n");
  EXPECT_FALSE(Exists(missing.FileName()));
}
#endif

// Failures a real file system can't show on demand, injected at each call of a write: each
// makes WritePrivateProfileString false with that call's errno, and TIniFile raise its error.
TEST_F(IniFileTest, EveryFailedCallMakesTheWriteFail) {
  const std::string before = "[Settings]\r\nPasses=3\r\nRawSize=500\r\n";
  const struct {
    const char* what;
    Call call;
    int nth;  // of that kind, counted over the write's read-back and its rewrite
    int error;
    bool file_kept;  // the old bytes are still there
  } cases[] = {
      {"read-back open", Call::Open, 1, EACCES, true},
      {"read-back read", Call::Read, 1, kIoError, true},
      {"rewrite open", Call::Open, 2, EACCES, true},
      {"first write", Call::Write, 1, kDiskFull, true},
      {"truncate", Call::Truncate, 1, kIoError, false},
      {"close", Call::Close, 2, kIoError, false},
  };
  for (const auto& c : cases) {
    for (bool through_object : {false, true}) {
      WriteFile(name_, before);
      FaultEnv env;
      ScopedEnv scoped(env);
      env.FailNthOf(c.call, c.nth, c.error);
      if (through_object) {
        TIniFile ini(name_);
        EXPECT_THAT(Writing(ini),
                    ThrowsMessage<EIniFileException>("Unable to write to " + ini.FileName()));
      } else {
        SetLastSystemError(0);
        EXPECT_FALSE(Set("Settings", "Passes", "10")) << c.what;
        EXPECT_EQ(LastSystemError(), c.error) << c.what;
      }
      EXPECT_TRUE(env.OpenDescriptors().empty()) << c.what;
      if (c.file_kept) {
        EXPECT_EQ(ReadFile(name_), before) << c.what;
      }
    }
  }

  // A close that fails after a failed write keeps the write's error.
  WriteFile(name_, before);
  FaultEnv env;
  ScopedEnv scoped(env);
  env.FailNthOf(Call::Write, 1, kDiskFull);
  env.FailNthOf(Call::Close, 2, kIoError);
  SetLastSystemError(0);
  EXPECT_FALSE(Set("Settings", "Passes", "10"));
  EXPECT_EQ(LastSystemError(), kDiskFull);
  EXPECT_EQ(env.CallsOf(Call::Close), 2);
  EXPECT_TRUE(env.OpenDescriptors().empty());
}

// Reads and writes that move fewer bytes than asked are carried on until the whole file is done.
TEST_F(IniFileTest, ShortWritesAreCarriedOnAndNothingStaysOpen) {
  WriteFile(name_, "[Settings]\r\nPasses=3\r\nRawSize=500\r\n");
  FaultEnv env;
  ScopedEnv scoped(env);
  env.ShortenFrom(Call::Write, 1, 3);
  env.ShortenFrom(Call::Read, 1, 5);
  ASSERT_TRUE(Set("Settings", "Passes", "12345"));
  EXPECT_EQ(ReadFile(name_), "[Settings]\r\nPasses=12345\r\nRawSize=500\r\n");
  ASSERT_TRUE(Set("Settings", "Passes", "1"));  // shorter: the rest is cut off
  EXPECT_EQ(ReadFile(name_), "[Settings]\r\nPasses=1\r\nRawSize=500\r\n");
  EXPECT_EQ(Get("Settings", "RawSize"), "500");
  EXPECT_TRUE(env.OpenDescriptors().empty());

  // Writes that move nothing at all would never finish: the write fails as a full drive does.
  env.ShortenFrom(Call::Write, 1, 0);
  SetLastSystemError(0);
  EXPECT_FALSE(Set("Settings", "Passes", "2"));
  EXPECT_EQ(LastSystemError(), kDiskFull);
  EXPECT_TRUE(env.OpenDescriptors().empty());
}

}  // namespace
}  // namespace korvex
