#include "cli/History.h"

#include <cstdlib>

#include "platform/AppendFile.h"
#include "platform/Exceptions.h"
#include "platform/Folders.h"
#include "platform/Storage.h"
#include "platform/SystemCodes.h"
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
  if (const std::string folder = FolderOf(file); !CreateFolders(folder)) {
    throw EFCreateError("Cannot create folder \"" + AbsolutePath(folder) + "\". " +
                        SystemMessage(LastSystemError()));
  }
  AppendRecord(
      file, document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n");
}

}  // namespace korvex
