// Fuzz target: the settings-file reader and writer on any file. The input's first byte picks a
// key of the settings and its section, the second the length of a value that the next bytes
// give; the rest is the file. Reading never fails; a write that is refused changes no byte; a
// write that is made reads back as written (up to a NUL), and every other key reads as before.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/formats/IniFile.h"

namespace {

const char* const kSections[] = {"Settings", "Other"};
const char* const kKeys[] = {"BufferSize", "TestFile", "TempPath", "Passes", "RawSize"};
constexpr char kDefault[] = "<default>";

// A file of its own for this process, removed at its end.
const std::string& FileName() {
  static const std::string name = [] {
    const char* tmp = getenv("TMPDIR");
    std::string folder = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                         "/korvex-ini-fuzz-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) abort();
    static std::string made = folder;
    atexit([] {
      unlink((made + "/settings.ini").c_str());
      rmdir(made.c_str());
    });
    return folder + "/settings.ini";
  }();
  return name;
}

std::string Contents(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

[[noreturn]] void Fail(const char* what, const std::string& section, const std::string& key) {
  std::fprintf(stderr, "%s: [%s] %s\n", what, section.c_str(), key.c_str());
  __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string section = kSections[(data[0] / 5) % 2];
  const std::string key = kKeys[data[0] % 5];
  const char* bytes = reinterpret_cast<const char*>(data);
  const std::size_t value_size =
      std::min<std::size_t>(data[1] * ((data[0] & 0x80) ? 16 : 1), size - 2);
  const std::string value(bytes + 2, value_size);
  const std::string file(bytes + 2 + value_size, size - 2 - value_size);
  const std::string& name = FileName();
  {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << file;
  }

  std::string before[2][5];
  for (int s = 0; s < 2; ++s) {
    for (int k = 0; k < 5; ++k) {
      before[s][k] = korvex::GetPrivateProfileString(kSections[s], kKeys[k], kDefault, name);
      if (before[s][k].size() > 2047) Fail("a value longer than 2047", kSections[s], kKeys[k]);
    }
  }
  if (!korvex::WritePrivateProfileString(section, key, value, name)) {
    if (value.find_first_of("\r\n") == std::string::npos) Fail("a write refused", section, key);
    if (Contents(name) != file) Fail("a refused write changed the file", section, key);
    return 0;
  }
  for (int s = 0; s < 2; ++s) {
    for (int k = 0; k < 5; ++k) {
      const std::string now =
          korvex::GetPrivateProfileString(kSections[s], kKeys[k], kDefault, name);
      const bool written = kSections[s] == section && kKeys[k] == key;
      // A NUL ends a value as it is read back, as it ends every text of the platform.
      if (now != (written ? value.substr(0, value.find('\0')).substr(0, 2047) : before[s][k])) {
        Fail(written ? "the written value reads back otherwise" : "another value changed",
             kSections[s], kKeys[k]);
      }
    }
  }
  return 0;
}
