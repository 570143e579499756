#include "cli/History.h"

#include <cerrno>
#include <cstdlib>

#include "platform/AppendFile.h"
#include "platform/Exceptions.h"
#include "platform/Folders.h"
#include "platform/SystemError.h"

namespace korvex {

std::string DefaultHistoryFile() {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (data_home != nullptr && data_home[0] == '/') {
    return std::string(data_home) + "/korvex/history.jsonl";
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return "";
  return std::string(home) + "/.local/share/korvex/history.jsonl";
}

void AppendToHistory(const std::string& file, const nlohmann::ordered_json& document) {
  if (const std::size_t slash = file.rfind('/'); slash != std::string::npos && slash > 0) {
    const std::string folder = file.substr(0, slash);
    if (!CreateFolders(folder)) {
      throw EFCreateError("Cannot create folder \"" + AbsolutePath(folder) + "\". " +
                          SystemMessage(errno));
    }
  }
  AppendRecord(
      file, document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n");
}

}  // namespace korvex
