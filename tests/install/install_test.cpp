// What `cmake --install` and `cpack -G DEB` make of this build: the files in their places, the
// man pages, menu entry and completion as Debian's tools check them, and a korvex-cli that runs
// from the unpacked package.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/RunBinary.h"
#include "tests/support/TempDir.h"

namespace korvex::test {
namespace {

namespace fs = std::filesystem;

// The files of an installation under its prefix, the window's only with the window built.
std::set<std::string> ExpectedFiles() {
  // Paths are relative to the prefix, so one set serves both the --install tree and the Debian
  // package once its "./usr/" is cut off. A new installed file has to be added here, or both
  // comparisons fail.
  std::set<std::string> files = {
      "bin/korvex-cli",
      "share/man/man1/korvex-cli.1.gz",
      "share/bash-completion/completions/korvex-cli",
      "share/doc/korvex/changelog.gz",
      "share/doc/korvex/copyright",
      "share/korvex/ansible/playbook.yml",
      "share/korvex/ansible/cleanup.yml",
      "share/korvex/ansible/inventory.example.ini",
      "share/korvex/ansible/callback_plugins/korvex_events.py",
      "share/korvex/ansible/roles/korvex/defaults/main.yml",
      "share/korvex/ansible/roles/korvex/meta/main.yml",
      "share/korvex/ansible/roles/korvex/tasks/main.yml",
  };
  if (KORVEX_WITH_UI) {
    files.insert({"bin/korvex", "share/man/man1/korvex.1.gz",
                  "share/applications/korvex.desktop",
                  "share/icons/hicolor/scalable/apps/korvex.svg"});
  }
  return files;
}

// Every file (not folder) under `root`, as a path relative to it.
std::set<std::string> FilesUnder(const std::string& root) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // Folders are left out, so an empty one goes unnoticed. generic_string() gives "/" as the
    // separator, as in the expected paths.
    if (!entry.is_directory()) files.insert(fs::relative(entry.path(), root).generic_string());
  }
  return files;
}

// The options that `korvex-cli --help` lists, each once.
std::vector<std::string> HelpOptions(const std::string& cli, const TempDir& dir) {
  const BinaryResult help = RunBinary(cli, dir, {"--help"});
  std::vector<std::string> options;
  for (const std::string& line : SplitLines(help.out)) {
    const std::size_t at = line.find("--");
    // An option line is indented by at least two spaces and has its "--" in column 6 at the
    // latest: "  -o, --output" has it at 6, "  --output" at 2. A "--" further right belongs to a
    // description and is passed over.
    if (line.rfind("  ", 0) != 0 || at == std::string::npos || at > 6) continue;
    // The option ends at the next space: in "  -o, --output FILE" that is 14, so 14 - 6 = 8
    // characters give "--output". Without a space find returns npos, the count is huge and substr
    // stops at the end of the line.
    options.push_back(line.substr(at, line.find(' ', at) - at));
  }
  return options;
}

// Installs the finished build into a temporary prefix anew for each test, so the tests look at
// real installed files and can't disturb one another.
class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const BinaryResult install = RunBinary(
        KORVEX_CMAKE, dir_, {"--install", KORVEX_BUILD_DIR, "--prefix", prefix_});
    // A fatal failure in SetUp keeps the test body from running against a half-filled prefix.
    ASSERT_EQ(install.exit_code, 0) << install.err;
  }

  TempDir dir_;
  // Has to stay declared after dir_, because its initializer calls dir_ and members are
  // initialized in declaration order.
  const std::string prefix_ = dir_.File("prefix");
};

TEST_F(InstallTest, PutsEachFileInItsPlace) {
  EXPECT_EQ(FilesUnder(prefix_), ExpectedFiles());
  const BinaryResult version = RunBinary(prefix_ + "/bin/korvex-cli", dir_, {"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "korvex-cli " KORVEX_VERSION "\n");
}

TEST_F(InstallTest, ManPagesReadWithoutWarnings) {
  if (std::string(KORVEX_TOOL_MAN).empty()) GTEST_SKIP() << "man is not installed";
  std::vector<std::string> pages = {"korvex-cli.1.gz"};
  if (KORVEX_WITH_UI) pages.push_back("korvex.1.gz");
  for (const std::string& page : pages) {
    const std::string path = prefix_ + "/share/man/man1/" + page;
    // "-l" reads the path as a local file instead of searching the manual, and MANWIDTH keeps the
    // line width independent of the terminal. Formatting warnings arrive on stderr, which is why
    // it must be empty.
    const BinaryResult shown =
        RunBinary(KORVEX_TOOL_MAN, dir_, {"--warnings", "-l", path}, {"MANWIDTH=80"});
    EXPECT_EQ(shown.exit_code, 0) << page;
    EXPECT_EQ(shown.err, "") << page;
    // A missing lexgrog only drops this part; skipping the test here would hide that the page was
    // rendered and checked.
    if (!std::string(KORVEX_TOOL_LEXGROG).empty()) {
      // The NAME section that apropos and whatis read.
      const BinaryResult name = RunBinary(KORVEX_TOOL_LEXGROG, dir_, {path});
      EXPECT_EQ(name.exit_code, 0) << name.out << name.err;
      EXPECT_NE(name.out.find(" - measure how fast a drive reads"), std::string::npos) << name.out;
    }
  }
}

// The man page and the completion name every option that --help lists, so neither falls behind
// the option table.
TEST_F(InstallTest, ManPageAndCompletionKnowEveryOption) {
  const std::vector<std::string> options = HelpOptions(prefix_ + "/bin/korvex-cli", dir_);
  // Guards the loops below: if the layout of --help changed and no option were recognized, they
  // would pass without comparing anything.
  ASSERT_GT(options.size(), 10u);
  const std::string page = ReadFile(KORVEX_SOURCE_DIR "/dist/korvex-cli.1");
  for (const std::string& option : options) {
    std::string roff;  // the man page writes every "-" as "\-"
    for (const char c : option) roff += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_NE(page.find(roff), std::string::npos) << option;
  }
  if (std::string(KORVEX_TOOL_BASH).empty()) GTEST_SKIP() << "bash is not installed";
  // Plays the part of bash when Tab is pressed after "korvex-cli --". With -c, the argument after
  // the script becomes $0, here the installed completion file; COMP_CWORD=1 points at the "--"
  // word, and the candidates are printed one per line.
  const std::string script =
      "source \"$0\"; COMP_WORDS=(korvex-cli --); COMP_CWORD=1; _korvex_cli; "
      "printf '%s\\n' \"${COMPREPLY[@]}\"";
  const BinaryResult completed = RunBinary(
      KORVEX_TOOL_BASH, dir_,
      {"-c", script, prefix_ + "/share/bash-completion/completions/korvex-cli"});
  EXPECT_EQ(completed.exit_code, 0) << completed.err;
  std::vector<std::string> offered = SplitLines(completed.out);
  std::vector<std::string> listed = options;
  // Order doesn't matter, but duplicates do: sorted vectors, unlike sets, still differ when an
  // option is offered twice.
  std::sort(offered.begin(), offered.end());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(offered, listed);
}

TEST_F(InstallTest, MenuEntryIsValid) {
  if (!KORVEX_WITH_UI) GTEST_SKIP() << "the window is not built";
  if (std::string(KORVEX_TOOL_DESKTOP_FILE_VALIDATE).empty()) {
    GTEST_SKIP() << "desktop-file-validate is not installed";
  }
  const std::string entry = prefix_ + "/share/applications/korvex.desktop";
  const BinaryResult checked = RunBinary(KORVEX_TOOL_DESKTOP_FILE_VALIDATE, dir_, {entry});
  EXPECT_EQ(checked.exit_code, 0);
  // The validator may print warnings or hints and still exit with 0, so its output has to be empty
  // too.
  EXPECT_EQ(checked.out + checked.err, "");
  const std::string text = ReadFile(entry);
  // The line feeds on both sides demand the whole line; without them "TryExec=korvex" or
  // "Exec=korvex --flag" would match as well.
  EXPECT_NE(text.find("\nExec=korvex\n"), std::string::npos);
  EXPECT_NE(text.find("\nIcon=korvex\n"), std::string::npos);
}

// Builds the package from the build tree's CPack configuration, then checks its file list and
// dependencies, and finally unpacks it and runs the tool without installing anything. It needs no
// InstallTest fixture, since CPack does its own installation.
TEST(DebianPackageTest, HoldsTheInstallationAndRunsUnpacked) {
  if (std::string(KORVEX_TOOL_DPKG_DEB).empty()) GTEST_SKIP() << "dpkg-deb is not installed";
  TempDir dir;
  const std::string out = dir.File("out");
  const BinaryResult packed = RunBinary(
      KORVEX_CPACK, dir, {"-G", "DEB", "--config", KORVEX_BUILD_DIR "/CPackConfig.cmake", "-B", out});
  ASSERT_EQ(packed.exit_code, 0) << packed.out << packed.err;
  std::string deb;
  // The package is found by its extension, so the test doesn't depend on how CPack names the file.
  for (const auto& entry : fs::directory_iterator(out)) {
    if (entry.path().extension() == ".deb") deb = entry.path().string();
  }
  ASSERT_FALSE(deb.empty()) << packed.out;

  // dpkg-deb -c lists "./usr/..." with folders ending in "/".
  const BinaryResult listed = RunBinary(KORVEX_TOOL_DPKG_DEB, dir, {"-c", deb});
  ASSERT_EQ(listed.exit_code, 0) << listed.err;
  std::set<std::string> files;
  for (const std::string& line : SplitLines(listed.out)) {
    // The path is what follows the last space of the line, which works as long as no packaged path
    // contains a space.
    const std::string path = line.substr(line.rfind(' ') + 1);
    // Folders must be dropped before the cut: the root entry "./" is shorter than the 6 characters
    // of "./usr/", and substr would throw. "./usr/bin/korvex-cli" becomes "bin/korvex-cli".
    if (path.back() != '/') files.insert(path.substr(std::string("./usr/").size()));
  }
  EXPECT_EQ(files, ExpectedFiles());

  const BinaryResult depends = RunBinary(KORVEX_TOOL_DPKG_DEB, dir, {"-f", deb, "Depends"});
  // The space after each name matches an entry with a version, such as "libc6 (>= ...)", and keeps
  // "libc6-dev" from counting as libc6.
  for (const char* package : {"libc6 ", "libstdc++6 "}) {
    EXPECT_NE(depends.out.find(package), std::string::npos) << depends.out;
  }
  // Checked both ways: a package with the window must depend on Qt, and one without it must not.
  EXPECT_EQ(depends.out.find("libqt6widgets6 ") != std::string::npos, KORVEX_WITH_UI)
      << depends.out;

  const std::string root = dir.File("root");
  // "-x" only extracts the files; it runs no maintainer scripts and leaves the system's package
  // database alone.
  const BinaryResult unpacked = RunBinary(KORVEX_TOOL_DPKG_DEB, dir, {"-x", deb, root});
  ASSERT_EQ(unpacked.exit_code, 0) << unpacked.err;
  const BinaryResult version = RunBinary(root + "/usr/bin/korvex-cli", dir, {"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "korvex-cli " KORVEX_VERSION "\n");

  // Returns instead of skipping, so the checks already made still count as a passed test.
  if (std::string(KORVEX_TOOL_LINTIAN).empty()) return;
  const BinaryResult checked = RunBinary(KORVEX_TOOL_LINTIAN, dir, {"--fail-on", "error,warning", deb});
  EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;
}

}  // namespace
}  // namespace korvex::test
