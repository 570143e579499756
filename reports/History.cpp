/*
 * Builds the path of the default history and adds finished runs to a history file. A run's results
 * are turned into a document first, and from there they take the same steps as a ready document:
 * make the folder, look at how the file ends, append one record.
 */
#include "reports/History.h"

#include "platform/errors/Exceptions.h"
#include "platform/files/Folders.h"
#include "platform/formats/AppendFile.h"
#include "platform/os/FileName.h"
#include "platform/os/Process.h"
#include "platform/os/Storage.h"
#include "platform/os/SystemCodes.h"
#include "platform/os/SystemError.h"
#include "reports/RunDocument.h"

namespace korvex {

std::string DefaultHistoryFile() {
  const std::string folder = UserDataFolder();
  // Joined to the rest, an empty folder would give a path from the root on POSIX.
  if (folder.empty()) return "";
  return folder + kPathSeparator + "korvex" + kPathSeparator + "history.jsonl";
}

void AppendToHistory(const std::string& file, const RunResults& results) {
  AppendDocumentToHistory(file, RunDocument(results));
}

void AppendDocumentToHistory(const std::string& file, const nlohmann::ordered_json& document) {
  if (const std::string folder = FolderOf(file); !CreateFolders(folder)) {
    throw EFCreateError("Cannot create folder \"" + AbsolutePath(folder) + "\". " +
                        SystemMessage(LastSystemError()));
  }
  // A record starts a line of its own, also after a last line cut short (a killed writer's).
  AppendRecord(file, (EndsInsideALine(file) ? "\n" : "") + DocumentLine(document));
}

}  // namespace korvex
