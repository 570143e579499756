// The layering rule, checked over every C++ source of the tree: a file includes headers of its own
// folder and of the layers below it only (platform < helpers < engine < reports < the front ends
// cli and ui < app), and operating-system headers are included in platform/ only. Inside platform/
// the same holds for its rooms (errors < os < values < files < formats, and linux over os and files), and
// of them only os/ and linux/ include operating-system headers. Tests and benchmarks may include
// anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace korvex {
namespace {

namespace fs = std::filesystem;

// Each top-level folder, the folders whose headers its files may include, and whether its files
// may include operating-system headers. A folder with sources that isn't here fails the check.
struct Layer {
  const char* folder;
  std::vector<std::string> includes;
  bool system_headers;
};

const std::vector<std::string> kEveryFolder = {"platform", "helpers", "engine", "reports", "cli",
                                               "ui",       "app",     "tests",  "bench"};

const std::vector<Layer> kLayers = {
    {"platform", {"platform"}, true},
    {"helpers", {"helpers", "platform"}, false},
    {"engine", {"engine", "helpers", "platform"}, false},
    {"reports", {"reports", "engine", "helpers", "platform"}, false},
    {"cli", {"cli", "reports", "engine", "helpers", "platform"}, false},
    {"ui", {"ui", "reports", "engine", "helpers", "platform"}, false},
    {"app", {"app", "cli", "ui", "reports", "engine", "helpers", "platform"}, false},
    {"tests", kEveryFolder, true},
    {"bench", kEveryFolder, true},
};

// Headers that only the platform includes: the POSIX, Linux and Windows interfaces, liburing and
// the file system library.
bool IsSystemHeader(const std::string& header) {
  static const std::vector<std::string> kNames = {
      "unistd.h",  "fcntl.h", "dirent.h",   "langinfo.h", "filesystem",
      "windows.h", "io.h",    "shellapi.h", "winioctl.h", "liburing.h"};
  return header.rfind("sys/", 0) == 0 || header.rfind("linux/", 0) == 0 ||
         std::find(kNames.begin(), kNames.end(), header) != kNames.end();
}

// The rooms of platform/, each with the rooms whose headers its files may include and whether its
// files may include operating-system headers.
const std::vector<Layer> kPlatformRooms = {
    {"errors", {"errors"}, false},
    {"os", {"os", "errors"}, true},
    {"values", {"values", "os", "errors"}, false},
    {"files", {"files", "values", "os", "errors"}, false},
    {"formats", {"formats", "files", "values", "os", "errors"}, false},
    {"linux", {"linux", "files", "values", "os", "errors"}, true},
};

const Layer* LayerOf(const std::vector<Layer>& layers, const std::string& folder) {
  for (const Layer& layer : layers) {
    if (folder == layer.folder) return &layer;
  }
  return nullptr;
}

// The room of a file of platform/ whose path after platform/ is `file`; null for none.
const Layer* RoomOf(const std::string& file) {
  const std::size_t slash = file.find('/');
  return LayerOf(kPlatformRooms, slash == std::string::npos ? "" : file.substr(0, slash));
}

// What is wrong with an include of the system header `header` from a file of platform/ whose
// path after platform/ is `file`; empty when nothing is.
std::string SystemHeaderRoomFault(const std::string& file, const std::string& header) {
  const Layer* layer = RoomOf(file);
  if (layer == nullptr) return "platform/" + file + " is in no room of platform/";
  if (layer->system_headers) return "";
  std::string rooms;
  for (const Layer& room : kPlatformRooms) {
    if (!room.system_headers) continue;
    rooms += (rooms.empty() ? "platform/" : " and platform/") + std::string(room.folder) + "/";
  }
  return "includes the system header <" + header + ">, which only " + rooms + " may";
}

// What is wrong with a quoted include of `header` (the folders after platform/) from a file of
// platform/ whose path after platform/ is `file`; empty when nothing is.
std::string RoomFault(const std::string& file, const std::string& header) {
  const Layer* layer = RoomOf(file);
  if (layer == nullptr) return "platform/" + file + " is in no room of platform/";
  const std::string room = layer->folder;
  const std::size_t header_slash = header.find('/');
  const std::string target = header_slash == std::string::npos ? "" : header.substr(0, header_slash);
  if (LayerOf(kPlatformRooms, target) == nullptr) {
    return "includes \"platform/" + header + "\", which is in no room of platform/";
  }
  if (std::find(layer->includes.begin(), layer->includes.end(), target) != layer->includes.end()) {
    return "";
  }
  return "includes \"platform/" + header + "\" of platform/" + target + "/, which platform/" +
         room + "/ may not";
}

// What is wrong with one include line of `file` (a path from the tree's top, "engine/Phase.cpp");
// empty when nothing is. `quoted` tells "header" from <header>.
std::string IncludeFault(const std::string& file, const std::string& header, bool quoted) {
  const std::string folder = file.substr(0, file.find('/'));
  const Layer* layer = LayerOf(kLayers, folder);
  if (layer == nullptr) return folder + "/ is a folder the layer table doesn't know";
  if (IsSystemHeader(header)) {
    if (!layer->system_headers) {
      return "includes the system header <" + header + ">, which only platform/ may";
    }
    if (folder == "platform") return SystemHeaderRoomFault(file.substr(folder.size() + 1), header);
    return "";
  }
  if (!quoted) return "";
  if (header.find("..") != std::string::npos) {
    return "includes \"" + header + "\" by a relative path";
  }
  const std::size_t slash = header.find('/');
  if (slash == std::string::npos) return "";  // beside the file, in its own folder
  const std::string target = header.substr(0, slash);
  if (std::find(layer->includes.begin(), layer->includes.end(), target) == layer->includes.end()) {
    return "includes \"" + header + "\" of " + target + "/, which " + folder + "/ may not";
  }
  if (folder == "platform" && target == "platform") {
    return RoomFault(file.substr(folder.size() + 1), header.substr(slash + 1));
  }
  return "";
}

// Every fault of one file's text, each as "<file>:<line>: <fault>".
std::vector<std::string> FileFaults(const std::string& file, std::istream& text) {
  static const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::vector<std::string> faults;
  std::string line;
  for (int number = 1; std::getline(text, line); ++number) {
    std::smatch match;
    if (!std::regex_search(line, match, kInclude)) continue;
    const std::string fault = IncludeFault(file, match[2], match[1] == "\"");
    if (!fault.empty()) faults.push_back(file + ":" + std::to_string(number) + ": " + fault);
  }
  return faults;
}

bool IsSource(const fs::path& path) {
  const std::string extension = path.extension().string();
  return extension == ".h" || extension == ".cpp" || extension == ".cc";
}

// A build tree inside the source tree (it holds CMakeCache.txt) is no part of the sources.
bool IsBuildTree(const fs::path& folder) { return fs::exists(folder / "CMakeCache.txt"); }

TEST(LayeringTest, EveryIncludeKeepsToTheLayers) {
  const fs::path top = KORVEX_SOURCE_DIR;
  std::vector<std::string> faults;
  int files = 0;
  for (const fs::directory_entry& folder : fs::directory_iterator(top)) {
    const std::string name = folder.path().filename().string();
    if (!folder.is_directory() || name.front() == '.' || IsBuildTree(folder.path())) continue;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder.path())) {
      if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
      std::ifstream text(entry.path());
      const std::vector<std::string> found =
          FileFaults(fs::relative(entry.path(), top).generic_string(), text);
      faults.insert(faults.end(), found.begin(), found.end());
      ++files;
    }
  }
  EXPECT_GT(files, 100);
  std::sort(faults.begin(), faults.end());
  for (const std::string& fault : faults) ADD_FAILURE() << fault;
}

TEST(LayeringTest, TellsTheIncludesAllowedFromThoseRefused) {
  struct Case {
    const char* file;
    const char* line;
    const char* fault;  // empty when the include is allowed
  };
  const Case cases[] = {
      {"engine/Phase.cpp", "#include \"engine/Run.h\"", ""},
      {"engine/Phase.cpp", "  #  include \"platform/Env.h\"  // the seam", ""},
      {"engine/Phase.cpp", "#include <vector>", ""},
      {"ui/Unit1.cpp", "#include <QDir>", ""},
      {"ui/Unit1.cpp", "#include \"ui/SelPath.h\"", ""},
      {"cli/Cli.cpp", "#include \"engine/BenchmarkRun.h\"", ""},
      {"ui/ProfilesWindow.cpp", "#include \"reports/ProfileReport.h\"", ""},
      {"app/main.cpp", "#include \"ui/Unit1.h\"", ""},
      {"app/cli_main.cpp", "#include \"cli/Cli.h\"", ""},
      {"platform/os/EnvPosix.cpp", "#include <sys/file.h>", ""},
      {"tests/ui/selpath_test.cpp", "#include \"selpath_test.moc\"", ""},
      {"tests/engine/run_test.cpp", "#include <unistd.h>", ""},
      {"bench/log_bench.cpp", "#include \"ui/ResultsLog.h\"", ""},
      {"cli/host/ConsoleHost.cpp", "#include <unistd.h>",
       "cli/host/ConsoleHost.cpp:1: includes the system header <unistd.h>, which only platform/ "
       "may"},
      {"cli/Cli.cpp", "#include <windows.h>",
       "cli/Cli.cpp:1: includes the system header <windows.h>, which only platform/ may"},
      {"platform/Env.h", "#include \"helpers/HelperVarnask.h\"",
       "platform/Env.h:1: includes \"helpers/HelperVarnask.h\" of helpers/, which platform/ may "
       "not"},
      {"engine/Phase.cpp", "#include \"ui/Settings.h\"",
       "engine/Phase.cpp:1: includes \"ui/Settings.h\" of ui/, which engine/ may not"},
      {"ui/Unit1.cpp", "#include \"cli/Cli.h\"",
       "ui/Unit1.cpp:1: includes \"cli/Cli.h\" of cli/, which ui/ may not"},
      {"reports/RunDocument.cpp", "#include \"cli/options/CliOptions.h\"",
       "reports/RunDocument.cpp:1: includes \"cli/options/CliOptions.h\" of cli/, which reports/ "
       "may not"},
      {"cli/Cli.cpp", "#include \"app/main.h\"",
       "cli/Cli.cpp:1: includes \"app/main.h\" of app/, which cli/ may not"},
      {"helpers/HelperVarnask.cpp", "#include \"tests/support/TempDir.h\"",
       "helpers/HelperVarnask.cpp:1: includes \"tests/support/TempDir.h\" of tests/, which "
       "helpers/ may not"},
      {"engine/Phase.cpp", "#include \"../ui/Settings.h\"",
       "engine/Phase.cpp:1: includes \"../ui/Settings.h\" by a relative path"},
      {"engine/Uncached.cpp", "#include <fcntl.h>",
       "engine/Uncached.cpp:1: includes the system header <fcntl.h>, which only platform/ may"},
      {"helpers/HelperVarnask.cpp", "#include <langinfo.h>",
       "helpers/HelperVarnask.cpp:1: includes the system header <langinfo.h>, which only "
       "platform/ may"},
      {"ui/SelPath.cpp", "#include <filesystem>",
       "ui/SelPath.cpp:1: includes the system header <filesystem>, which only platform/ may"},
      {"app/Cli.cpp", "#include <sys/stat.h>",
       "app/Cli.cpp:1: includes the system header <sys/stat.h>, which only platform/ may"},
      {"cli/host/ConsoleHost.cpp", "#include <fcntl.h>",
       "cli/host/ConsoleHost.cpp:1: includes the system header <fcntl.h>, which only platform/ "
       "may"},
      {"gui/Window.cpp", "#include <vector>",
       "gui/Window.cpp:1: gui/ is a folder the layer table doesn't know"},
      {"platform/files/FileStream.cpp", "#include \"platform/os/Env.h\"", ""},
      {"platform/linux/IoFile.cpp", "#include \"platform/files/FileCalls.h\"", ""},
      {"platform/os/EnvPosix.cpp", "#include \"platform/files/FileCalls.h\"",
       "platform/os/EnvPosix.cpp:1: includes \"platform/files/FileCalls.h\" of platform/files/, "
       "which platform/os/ may not"},
      {"platform/values/Random.cpp", "#include \"platform/formats/IniFile.h\"",
       "platform/values/Random.cpp:1: includes \"platform/formats/IniFile.h\" of "
       "platform/formats/, which platform/values/ may not"},
      {"platform/files/NewFile.cpp", "#include \"platform/Env.h\"",
       "platform/files/NewFile.cpp:1: includes \"platform/Env.h\", which is in no room of "
       "platform/"},
      {"platform/Env.cpp", "#include \"platform/os/Env.h\"",
       "platform/Env.cpp:1: platform/Env.cpp is in no room of platform/"},
      // Operating-system headers: in platform/os/ and platform/linux/ only.
      {"platform/os/UringQueue.cpp", "#include <liburing.h>", ""},
      {"platform/os/EnvPosix.cpp", "#include <linux/fs.h>", ""},
      {"platform/os/EnvWin32.cpp", "#include <winioctl.h>", ""},
      {"platform/linux/IoBuffer.cpp", "#include <sys/mman.h>", ""},
      {"platform/files/BlockFilePosix.cpp", "#include <cerrno>", ""},
      {"platform/files/PageCache.cpp", "#include <sys/mman.h>",
       "platform/files/PageCache.cpp:1: includes the system header <sys/mman.h>, which only "
       "platform/os/ and platform/linux/ may"},
      {"platform/formats/IniFile.h", "#include <windows.h>",
       "platform/formats/IniFile.h:1: includes the system header <windows.h>, which only "
       "platform/os/ and platform/linux/ may"},
      {"platform/values/Random.cpp", "#include <unistd.h>",
       "platform/values/Random.cpp:1: includes the system header <unistd.h>, which only "
       "platform/os/ and platform/linux/ may"},
      {"platform/errors/Exceptions.h", "#include <filesystem>",
       "platform/errors/Exceptions.h:1: includes the system header <filesystem>, which only "
       "platform/os/ and platform/linux/ may"},
      {"platform/Env.cpp", "#include <unistd.h>",
       "platform/Env.cpp:1: platform/Env.cpp is in no room of platform/"},
      {"engine/profile/ProfileRunner.cpp", "#include <liburing.h>",
       "engine/profile/ProfileRunner.cpp:1: includes the system header <liburing.h>, which only "
       "platform/ may"},
      {"cli/ProfileCli.cpp", "#include <linux/fs.h>",
       "cli/ProfileCli.cpp:1: includes the system header <linux/fs.h>, which only platform/ may"},
      {"ui/Unit1.cpp", "#include <winioctl.h>",
       "ui/Unit1.cpp:1: includes the system header <winioctl.h>, which only platform/ may"},
  };
  for (const Case& c : cases) {
    std::istringstream text(c.line);
    const std::vector<std::string> faults = FileFaults(c.file, text);
    EXPECT_EQ(faults, c.fault[0] == '\0' ? std::vector<std::string>{}
                                         : std::vector<std::string>{c.fault})
        << c.file << ": " << c.line;
  }
}

}  // namespace
}  // namespace korvex
