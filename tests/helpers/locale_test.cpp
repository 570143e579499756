#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "helpers/HelperVarnask.h"
#include "tests/helpers/SeparatorScope.h"
#include "tests/support/TempDir.h"

namespace korvex {
namespace {

// Sets the process's locale for its lifetime and restores the previous one after.
class ProcessLocale {
 public:
  explicit ProcessLocale(const char* name)
      : previous_(setlocale(LC_ALL, nullptr)), loaded_(setlocale(LC_ALL, name) != nullptr) {}
  ~ProcessLocale() { setlocale(LC_ALL, previous_.c_str()); }
  ProcessLocale(const ProcessLocale&) = delete;
  ProcessLocale& operator=(const ProcessLocale&) = delete;
  bool Loaded() const { return loaded_; }

 private:
  std::string previous_;
  bool loaded_;
};

// Compiles a German locale (decimal symbol ",") and a Pashto one (decimal symbol U+066B, two
// bytes) into a temporary folder and points LOCPATH at it, so the tests don't depend on the
// locales that the machine has installed.
class LocaleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<test::TempDir>();
    for (const char* source : {"de_DE", "ps_AF"}) {
      const std::string command = "localedef -i " + std::string(source) + " -f UTF-8 '" +
                                  dir_->File(std::string(source) + ".UTF-8") + "' >/dev/null 2>&1";
      std::system(command.c_str());
    }
    setenv("LOCPATH", dir_->Path().c_str(), 1);
  }
  static void TearDownTestSuite() {
    unsetenv("LOCPATH");
    dir_.reset();
  }

  // The locale's decimal symbol, empty when the locale can't be loaded. Asked through setlocale:
  // newlocale keeps the LOCPATH list it parses, which leak checking reports.
  static std::string Radix(const char* name) {
    const ProcessLocale process(name);
    return process.Loaded() ? localeconv()->decimal_point : "";
  }

  void SetUp() override {
    if (Radix("de_DE.UTF-8") != "," || Radix("ps_AF.UTF-8") != "\u066B") {
      GTEST_SKIP() << "localedef couldn't build the test locales (is the locales package there?)";
    }
  }

  // What a fresh process prints as its separator and numeric locale, with nothing in its
  // environment but LOCPATH and LC_NUMERIC.
  static std::string Probe(const std::string& numeric_locale) {
    // The probe's newlocale call keeps the LOCPATH list it parses; no leak check for that.
    const std::string command = "env -i ASAN_OPTIONS=detect_leaks=0 LOCPATH='" + dir_->Path() +
                                "' LC_NUMERIC='" + numeric_locale + "' '" KORVEX_SEPARATOR_PROBE "'";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[128];
      while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
      pclose(pipe);
    }
    return output;
  }

  static std::unique_ptr<test::TempDir> dir_;
};

std::unique_ptr<test::TempDir> LocaleTest::dir_;

TEST_F(LocaleTest, SeparatorIsTheUserLocalesSingleCharacterSymbol) {
  const struct {
    const char* locale;
    const char* output;
  } cases[] = {
      {"de_DE.UTF-8", ", C\n"},
      {"ps_AF.UTF-8", ". C\n"},  // a symbol of two bytes
      {"C", ". C\n"},
      {"xx_NOWHERE.UTF-8", ". C\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Probe(c.locale), c.output) << "LC_NUMERIC " << c.locale;
}

TEST_F(LocaleTest, NumberTextIgnoresTheProcessLocale) {
  test::SeparatorScope point('.');
  for (const char* name : {"de_DE.UTF-8", "ps_AF.UTF-8"}) {
    const ProcessLocale process(name);
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.1f", 1.5);
    ASSERT_NE(std::string(printed), "1.5") << name << " didn't take effect";
    EXPECT_EQ(FormatNumber(3.14159L), "3.14") << name;
    EXPECT_EQ(FormatNumber(1.005L), "1.01") << name;
    EXPECT_EQ(FormatNumber(12345.6L), "1.235E04") << name;
    EXPECT_EQ(FormatSize(1536), "1.50 KB") << name;
  }
}

}  // namespace
}  // namespace korvex
