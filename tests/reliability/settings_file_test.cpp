// Settings files beyond the everyday ones: huge, with a section or key twice, holding every odd
// box text, and the buffer size that "Whole file" writes for a test file of 2 GiB or more.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "helpers/HelperVarnask.h"
#include "platform/formats/IniFile.h"
#include "platform/values/IntConvert.h"
#include "tests/support/TempDir.h"

namespace korvex::test {
namespace {

class SettingsFileTest : public ::testing::Test {
 protected:
  TempDir dir_;
  const std::string name_ = dir_.File("korvex.ini");
};

// 16 MiB of another section before the settings: read and written in place, all else kept.
TEST_F(SettingsFileTest, HugeFile) {
  std::string other = "[Other]\r\n";
  for (int i = 0; other.size() < (16u << 20); ++i) other += "Key" + std::to_string(i) + "=x\r\n";
  WriteFile(name_, other + "[Settings]\r\nPasses=3\r\nRawSize=500");
  TIniFile ini(name_);
  EXPECT_EQ(ini.ReadString("Settings", "Passes", "10"), "3");
  EXPECT_EQ(ini.ReadString("Other", "Key123456", ""), "x");
  ini.WriteString("Settings", "Passes", "12");
  ini.WriteString("Settings", "BufferSize", "4096");
  EXPECT_EQ(ReadFile(name_),
            other + "[Settings]\r\nPasses=12\r\nRawSize=500\r\nBufferSize=4096\r\n");
}

// Only the first section of a name and the first key of a name in it count, for reading and
// for writing; the second ones stay as they are.
TEST_F(SettingsFileTest, DuplicateSectionsAndKeys) {
  const std::string second = "[settings]\r\nPasses=3\r\nRawSize=4\r\n";
  WriteFile(name_, "[Settings]\r\nPasses=1\r\nPASSES=2\r\n[X]\r\n" + second);
  TIniFile ini(name_);
  EXPECT_EQ(ini.ReadString("Settings", "Passes", "10"), "1");
  EXPECT_EQ(ini.ReadString("Settings", "RawSize", "500"), "500");
  ini.WriteString("Settings", "Passes", "9");
  ini.WriteString("Settings", "RawSize", "5");
  EXPECT_EQ(ReadFile(name_), "[Settings]\r\nPasses=9\r\nPASSES=2\r\nRawSize=5\r\n[X]\r\n" + second);
  EXPECT_EQ(ini.ReadString("Settings", "RawSize", "500"), "5");
}

// The boxes are never validated: every text a one-line box can hold is saved and loaded back
// exactly, up to the 2047 characters a value is read back with and up to a NUL, which ends a
// value as it ends every text the platform's text interface passes.
TEST_F(SettingsFileTest, EveryOddBoxTextComesBackAsItWas) {
  const std::vector<std::string> texts = {
      "", " ", "  leading and trailing  ", "\t", "-", "+", "$", "0x", "$FFFFFFFF", "2147483648",
      "-2147483649", "=", "a=b", "[Settings]", "[x", "]", ";comment", "#", "\"quoted\"", "'",
      "C:\\", "\xc3\xbcn\xc3\xaf \xe2\x82\xac", "\xef\xbc\x92", "\x01\x7f\x1b",
      std::string(1, '\0'), "\xff\xfe", std::string(2047, '9'), std::string(5000, '8'),
  };
  const char* keys[] = {"BufferSize", "TestFile", "TempPath", "Passes", "RawSize"};
  for (const std::string& text : texts) {
    SCOPED_TRACE("\"" + text.substr(0, 40) + "\"");
    std::filesystem::remove(Utf8Path(name_));
    TIniFile ini(name_);
    for (const char* key : keys) ini.WriteString("Settings", key, text);
    const auto read_back = [](const std::string& written) {
      return written.substr(0, written.find('\0')).substr(0, 2047);
    };
    for (const char* key : keys) {
      EXPECT_EQ(ini.ReadString("Settings", key, "<default>"), read_back(text));
    }
    // Written over a file that holds other texts already.
    for (const char* key : keys) ini.WriteString("Settings", key, "x" + text);
    for (const char* key : keys) {
      EXPECT_EQ(ini.ReadString("Settings", key, "<default>"), read_back("x" + text));
    }
  }
}

// "Whole file" writes the test file's size into the buffer size box as decimal text, which the
// settings keep; from 2^31 bytes on that text is out of range for a buffer size, so a run takes
// the default of 1024 (and not the size cut to 32 bits, which for 2^32 + 2048 would be 2048).
TEST_F(SettingsFileTest, WholeFileSizeOf2GiBOrMoreGivesTheDefaultBufferSize) {
  for (const std::int64_t size : {std::int64_t{1} << 31, (std::int64_t{1} << 32) + 2048}) {
    const std::string big = dir_.File("big.bin");
    WriteFile(big, "");
    std::filesystem::resize_file(Utf8Path(big), static_cast<std::uintmax_t>(size));  // sparse
    const std::string box = std::to_string(FileSizeByName(big));
    EXPECT_EQ(box, std::to_string(size));
    TIniFile ini(name_);
    ini.WriteString("Settings", "BufferSize", box);
    const std::string loaded = ini.ReadString("Settings", "BufferSize", "1024");
    EXPECT_EQ(loaded, box);
    EXPECT_EQ(StrToIntDef(loaded, 1024), 1024);
    std::filesystem::remove(Utf8Path(big));
  }
}

}  // namespace
}  // namespace korvex::test
