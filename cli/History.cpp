/*
 * Appends a run's document to a history file, one compact JSON line per call.
 */
#include "cli/History.h"

#include "platform/AppendFile.h"
#include "platform/Exceptions.h"
#include "platform/FileName.h"
#include "platform/Folders.h"
#include "platform/Process.h"
#include "platform/Storage.h"
#include "platform/SystemCodes.h"
#include "platform/SystemError.h"

namespace korvex {

std::string DefaultHistoryFile() {
  const std::string folder = UserDataFolder();
  // Without this check the path on POSIX would start at the root: "/korvex/history.jsonl".
  if (folder.empty()) return "";
  return folder + kPathSeparator + "korvex" + kPathSeparator + "history.jsonl";
}

void AppendToHistory(const std::string& file, const nlohmann::ordered_json& document) {
  if (const std::string folder = FolderOf(file); !CreateFolders(folder)) {
    throw EFCreateError("Cannot create folder \"" + AbsolutePath(folder) + "\". " +
                        SystemMessage(LastSystemError()));
  }
  // An indent of -1 prints no line breaks, and those inside texts are escaped, so a record stays
  // one line.
  AppendRecord(
      file, document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n");
}

}  // namespace korvex
