// Every box of a run given texts that no person means: empty, blanks, signs, prefixes, the 32-bit
// bounds and one past them, huge, non-ASCII and control characters, through the real korvex-cli
// binary. Each ends as the run's rules say, with the exact error text, and never with a crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/RunBinary.h"
#include "tests/support/TempDir.h"

namespace korvex::test {
namespace {

struct Expected {
  int exit_code;
  std::string err;
  std::size_t lines;  // on standard output
  std::vector<std::pair<std::size_t, std::string>> shown;  // line index, the line's start
  std::string buffer_note = {};  // the note on a buffer-size text that falls back; none if empty
};

// The option must be spelled as in the plain command that Check builds, because Check finds the
// value to replace by comparing it with these names.
struct BoxCase {
  const char* box;  // the option
  std::string text;
  Expected expected;
};

// With one pass and the write test on, a whole run has 2 header lines, 2 lines for each of the six
// phases and the raw write size line.
constexpr std::size_t kWholeRun = 2 + 6 * 2 + 1;
constexpr std::size_t kToTheRawWrite = 2 + 4 * 2;

Expected Runs(std::vector<std::pair<std::size_t, std::string>> shown = {}) {
  return {0, "", kWholeRun, std::move(shown)};
}
Expected BufferOf(const std::string& size_text) { return Runs({{1, "Buffer size: " + size_text}}); }
Expected Fails(const std::string& err, std::size_t lines) { return {1, err + "\n", lines, {}}; }
Expected NotAnInteger(const std::string& text, std::size_t lines) {
  return Fails("'" + text + "' is not a valid integer value.", lines);
}
// The default buffer size, and the note before the run that names the text (as shown) it
// stands in for.
Expected FallsBack(const std::string& shown) {
  Expected expected = BufferOf("1.00 KB");
  expected.buffer_note = "Note: --buffer-size \"" + shown +
                         "\" is not a 32-bit whole number: the run uses 1024 bytes.";
  return expected;
}
Expected RawSizeOf(const std::string& size_text) {
  return Runs({{kToTheRawWrite, "Write Test File size: " + size_text}});
}

class BadInputTest : public ::testing::Test {
 protected:
  // The members are initialised before this body runs, so the folder and the test file's name are
  // ready here.
  BadInputTest() {
    WriteFile(test_file_, std::string(4096, 'b'));
    std::error_code ignored;  // Windows allows no control character in a name
    for (const char* folder : {"\xc3\xbcn\xc3\xaf \xe2\x82\xac", "\x01\x7f"}) {  // "ünï €"
      std::filesystem::create_directory(Utf8Path(dir_.File(folder)), ignored);
    }
  }

  // Runs the case in the test folder, the other boxes holding plain values.
  void Check(const BoxCase& c, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> arguments{"--test-file", test_file_, "--temp-path", dir_.Path() + "/",
                                       "--buffer-size", "1024", "--passes", "1", "--raw-size", "0",
                                       "--no-summary"};
    bool replaced = false;
    for (std::size_t i = 0; i + 1 < arguments.size(); i += 2) {
      if (arguments[i] == c.box) {
        arguments[i + 1] = c.text;
        replaced = true;
      }
    }
    EXPECT_TRUE(replaced) << c.box;
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    const BinaryResult result = RunBinaryIn(dir_.Path(), KORVEX_CLI, dir_, arguments);
    const std::string shown_text = c.text.size() > 60 ? c.text.substr(0, 60) + "..." : c.text;
    SCOPED_TRACE(std::string(c.box) + " \"" + shown_text + "\"");
    EXPECT_EQ(result.exit_code, c.expected.exit_code);
    EXPECT_EQ(result.err, c.expected.err);
    const std::vector<std::string> lines = SplitLines(result.out);
    EXPECT_EQ(lines.size(), c.expected.lines) << result.out;
    std::vector<std::string> buffer_notes;
    for (const std::string& note : result.notes) {
      if (note.rfind("Note: --buffer-size ", 0) == 0) buffer_notes.push_back(note);
    }
    EXPECT_EQ(buffer_notes, c.expected.buffer_note.empty()
                                ? std::vector<std::string>{}
                                : std::vector<std::string>{c.expected.buffer_note});
    for (const auto& [index, text] : c.expected.shown) {
      if (index < lines.size()) {
        EXPECT_EQ(lines[index].substr(0, text.size()), text);
      }
    }
    for (const char* left : {"write_test.tmp", "\nwrite_test.tmp"}) {
      EXPECT_FALSE(Exists(dir_.File(left))) << "a temp file was left";
    }
    EXPECT_FALSE(Exists(dir_.Path() + "write_test.tmp")) << "a temp file was left";
    EXPECT_EQ(ReadFile(test_file_), std::string(4096, 'b'));
    ++inputs_;
  }

  ~BadInputTest() override { std::cout << inputs_ << " inputs tried\n"; }

  // Must stay declared before the file name, whose initialiser uses it.
  TempDir dir_;
  const std::string test_file_ = dir_.File("test.bin");
  int inputs_ = 0;
};

#ifdef _WIN32
const std::string kHuge(30000, '7');  // a Windows command line holds at most 32767 characters
#else
// Linux limits a single argument to 128 KiB, so this length still reaches the program.
const std::string kHuge(100000, '7');
#endif

TEST_F(BadInputTest, BufferSizeBox) {
  const std::string zero =
      "Buffer size 0 is too small: every read and write needs at least 1 byte.";
  const std::vector<BoxCase> cases = {
      // Bad text gives the default of 1024, with a note that says so.
      {"--buffer-size", "", FallsBack("")},
      {"--buffer-size", "   ", FallsBack("   ")},
      {"--buffer-size", "2048 ", FallsBack("2048 ")},
      {"--buffer-size", "\t2048", FallsBack("\\x092048")},
      {"--buffer-size", "2048\n", FallsBack("2048\\x0a")},
      {"--buffer-size", "2 048", FallsBack("2 048")},
      {"--buffer-size", "2e3", FallsBack("2e3")},
      {"--buffer-size", "--1", FallsBack("--1")},
      {"--buffer-size", "+-1", FallsBack("+-1")},
      {"--buffer-size", "$", FallsBack("$")},
      {"--buffer-size", "0x", FallsBack("0x")},
      {"--buffer-size", "-x", FallsBack("-x")},
      {"--buffer-size", "0x-1", FallsBack("0x-1")},
      {"--buffer-size", "$80G", FallsBack("$80G")},
      {"--buffer-size", "\xef\xbc\x92\xef\xbc\x90\xef\xbc\x94\xef\xbc\x98",  // fullwidth 2048
       FallsBack("\xef\xbc\x92\xef\xbc\x90\xef\xbc\x94\xef\xbc\x98")},
      {"--buffer-size", "2048\x7f", FallsBack("2048\\x7f")},
      {"--buffer-size", "2147483648", FallsBack("2147483648")},    // one past the top
      {"--buffer-size", "-2147483649", FallsBack("-2147483649")},  // one past the bottom
      {"--buffer-size", "4294967296", FallsBack("4294967296")},    // not cut to 32 bits
      {"--buffer-size", "4294969344", FallsBack("4294969344")},    // 2^32 + 2048
      {"--buffer-size", "$100000000", FallsBack("$100000000")},
      {"--buffer-size", "99999999999999999999999", FallsBack("99999999999999999999999")},
      {"--buffer-size", kHuge, FallsBack(kHuge.substr(0, 64) + "...")},
      // Good text in every form.
      {"--buffer-size", "   2048", BufferOf("2.00 KB")},
      {"--buffer-size", "+2048", BufferOf("2.00 KB")},
      {"--buffer-size", "0002048", BufferOf("2.00 KB")},
      {"--buffer-size", "$800", BufferOf("2.00 KB")},
      {"--buffer-size", "x800", BufferOf("2.00 KB")},
      {"--buffer-size", "X800", BufferOf("2.00 KB")},
      {"--buffer-size", "0x800", BufferOf("2.00 KB")},
      {"--buffer-size", "0X800", BufferOf("2.00 KB")},
      {"--buffer-size", " +$0000800", BufferOf("2.00 KB")},
      {"--buffer-size", "0x7D0", BufferOf("1.95 KB")},
      {"--buffer-size", "1", BufferOf("1 Bytes")},
      {"--buffer-size", "1023", BufferOf("1023 Bytes")},
      // Values no buffer can have.
      {"--buffer-size", "0", Fails(zero, 0)},
      {"--buffer-size", "-0", Fails(zero, 0)},
      {"--buffer-size", "$0", Fails(zero, 0)},
      {"--buffer-size", "-1", Fails("Range check error.", 0)},
      {"--buffer-size", "-2147483648", Fails("Range check error.", 0)},
      {"--buffer-size", "$FFFFFFFF", Fails("Range check error.", 0)},
      {"--buffer-size", "$80000000", Fails("Range check error.", 0)},
      {"--buffer-size", "-$7FFFFFFF", Fails("Range check error.", 0)},
  };
  for (const BoxCase& c : cases) Check(c);
}

// Unlike the buffer size, bad text here has no default: it ends the run before any output, with
// the text quoted unchanged, blanks and control characters included.
TEST_F(BadInputTest, PassesBox) {
  std::vector<BoxCase> cases;
  for (const std::string text :
       {"", " ", "1 ", "\t1", "1\n", "1.0", "1e0", "one", "-", "+", "- 1", "+-1", "$", "x", "0x",
        "$g", "0x1g", "\xef\xbc\x91", "1\x01", "2147483648", "-2147483649", "$100000000",
        "99999999999999999999"}) {
    cases.push_back({"--passes", text, NotAnInteger(text, 0)});
  }
  cases.push_back({"--passes", kHuge, NotAnInteger(kHuge, 0)});
  // Zero is a valid integer, so the run gets as far as its 2 header lines before it fails; a count
  // that is out of range stops it before the first.
  const Expected no_passes = Fails("Invalid floating point operation.", 2);
  const Expected range = Fails("Range check error.", 0);
  for (const std::string text : {"0", "-0", "$0", "+0x0", "   0"}) {
    cases.push_back({"--passes", text, no_passes});
  }
  // 214748365 is the first count whose tenfold, 2147483650, exceeds 2147483647.
  for (const std::string text : {"-1", "-2147483648", "$FFFFFFFF", "$80000000", "214748365",
                                 "2147483647", "0x7FFFFFFF"}) {
    cases.push_back({"--passes", text, range});  // negative, or tables past the 32-bit range
  }
  // In the last text the pattern $FFFFFFFF is -1 and the sign before it turns that into 1, so it
  // is a good count.
  for (const std::string text : {" 1", "+1", "01", "$1", "x1", "X1", "0x1", "0X01", "-$FFFFFFFF"}) {
    cases.push_back({"--passes", text, Runs({{2, "TFileStream read 1: "}})});
  }
  // Each phase prints one line per pass and one more, so two passes give 2 + 6 * 3 + 1 = 21 lines.
  cases.push_back({"--passes", "2", {0, "", 2 + 6 * 3 + 1, {}}});
  for (const BoxCase& c : cases) Check(c);
}

// This box is read only when the raw write is reached, so a bad text still leaves the 10 lines of
// the header and the first four phases.
TEST_F(BadInputTest, RawSizeBox) {
  std::vector<BoxCase> cases;
  for (const std::string text : {"", " ", "0 ", "abc", "1.5", "1MB", "\xef\xbc\x91", "2147483648",
                                 "-2147483649", "$100000000", "$"}) {
    cases.push_back({"--raw-size", text, NotAnInteger(text, kToTheRawWrite)});
  }
  cases.push_back({"--raw-size", kHuge, NotAnInteger(kHuge, kToTheRawWrite)});
  cases.push_back({"--raw-size", "0", RawSizeOf("0 Bytes")});
  cases.push_back({"--raw-size", " +0", RawSizeOf("0 Bytes")});
  // The number is multiplied by 1048576 in more than 32 bits: -1 gives -1048576, and -2147483648
  // gives -2251799813685248. A negative size still ends as a whole run with exit code 0.
  cases.push_back({"--raw-size", "-1", RawSizeOf("-1048576 Bytes")});
  cases.push_back({"--raw-size", "$FFFFFFFF", RawSizeOf("-1048576 Bytes")});
  cases.push_back({"--raw-size", "-2147483648", RawSizeOf("-2251799813685248 Bytes")});
  cases.push_back({"--raw-size", "1", RawSizeOf("1024.00 KB")});
  for (const BoxCase& c : cases) Check(c);
  // With the write test off the box is never read.
  Check({"--raw-size", "abc", {0, "", 2 + 2 * 2, {}}}, {"--no-write-test"});
}

#ifndef _WIN32  // POSIX's names and texts; the Windows tests have Windows names
TEST_F(BadInputTest, TempPathBox) {
  const std::string missing = "/no/such/folder/";
  // One folder name of 300 characters, past the usual limit of 255 for a single name; the path
  // below has short names but is too long as a whole.
  const std::string long_name = dir_.Path() + "/" + std::string(300, 'a') + "/";
  std::string long_path;
  while (long_path.size() < 5000) long_path += "a/";
  // The temp file is first created after both read phases, so 2 + 2 * 2 = 6 lines precede the
  // error.
  const auto cannot_create = [](const std::string& name, const std::string& why) {
    return Fails("Cannot create file \"" + name + "write_test.tmp\". " + why + ".", 2 + 2 * 2);
  };
  const std::vector<BoxCase> cases = {
      {"--temp-path", "", Runs()},                     // the current folder
      {"--temp-path", "\n", Runs()},                   // a name beginning with a line break
      {"--temp-path", dir_.Path(), Runs()},            // joined without a "/": beside the folder
      {"--temp-path", dir_.Path() + "//./", Runs()},
      {"--temp-path", dir_.File("\xc3\xbcn\xc3\xaf \xe2\x82\xac") + "/", Runs()},
      {"--temp-path", dir_.File("\x01\x7f") + "/", Runs()},
      {"--temp-path", missing, cannot_create(missing, "No such file or directory")},
      {"--temp-path", test_file_ + "/", cannot_create(test_file_ + "/", "Not a directory")},
      {"--temp-path", long_name, cannot_create(long_name, "File name too long")},
      {"--temp-path", long_path,
       cannot_create(dir_.Path() + "/" + long_path, "File name too long")},
  };
  for (const BoxCase& c : cases) Check(c);
}

// A file that cannot be opened doesn't stop the run at once: its size prints as -1 and both header
// lines appear before the open fails. Relative names come back in the error as full paths, as " "
// shows, but an empty name stays empty.
TEST_F(BadInputTest, TestFileBox) {
  const std::string odd_name = dir_.File("t\xc3\xabst \xe2\x82\xac\x01\n.bin");
  // Check compares only the fixture's own test file afterwards, so this second file's bytes are
  // not verified.
  WriteFile(odd_name, std::string(4096, 'b'));
  const std::string long_name = dir_.File(std::string(300, 'a'));
  const auto cannot_open = [](const std::string& name, const std::string& why) {
    return Expected{1, "Cannot open file \"" + name + "\". " + why + ".\n", 2,
                    {{0, "Test File size: -1 Bytes"}}};
  };
  const std::vector<BoxCase> cases = {
      {"--test-file", "", cannot_open("", "No such file or directory")},
      {"--test-file", " ", cannot_open(dir_.File(" "), "No such file or directory")},
      {"--test-file", dir_.Path(), cannot_open(dir_.Path(), "Is a directory")},
      {"--test-file", dir_.File("missing"),
       cannot_open(dir_.File("missing"), "No such file or directory")},
      {"--test-file", test_file_ + "/x", cannot_open(test_file_ + "/x", "Not a directory")},
      {"--test-file", long_name, cannot_open(long_name, "File name too long")},
      {"--test-file", "test.bin", Runs({{0, "Test File size: 4.00 KB"}})},  // relative
      {"--test-file", odd_name, Runs({{0, "Test File size: 4.00 KB"}})},
  };
  for (const BoxCase& c : cases) Check(c);
}
#endif

}  // namespace
}  // namespace korvex::test
