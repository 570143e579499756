// The history of runs: a JSON Lines file that every run given --history adds its document to,
// one line per run, safely next to other runs doing the same.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "engine/results/RunResults.h"

namespace korvex {

// korvex/history.jsonl in the user's data folder: $XDG_DATA_HOME/korvex/history.jsonl, or
// ~/.local/share/korvex/history.jsonl when XDG_DATA_HOME is unset or not an absolute path, on
// POSIX; %LOCALAPPDATA%\korvex\history.jsonl on Windows. Empty when the system names no such
// folder.
std::string DefaultHistoryFile();

// Appends the results' JSON document (RunDocument) as one line (AppendRecord), after making the
// file's folder when missing; a file whose last line has no line feed gets one first, in the same
// write, so the record never joins that line.
// Raises EFCreateError "Cannot create folder "<absolute name>". <system message>" when that
// fails, and AppendRecord's errors.
void AppendToHistory(const std::string& file, const RunResults& results);
// The same for a document of another mode (the sustained test's).
void AppendDocumentToHistory(const std::string& file, const nlohmann::ordered_json& document);

}  // namespace korvex
