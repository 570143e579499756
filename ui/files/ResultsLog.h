// The results log: "Log.txt" beside the executable, holding after every change of the results box
// the box's text with CR LF line ends. The box's text is kept here as lines, so a change is told
// as the lines it replaced and the file is written from the first changed byte on (a line added
// at the end is appended).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/formats/MirroredFile.h"

namespace korvex {

// The executable's folder (up to and including its last "/") followed by "Log.txt".
std::string LogFileName(const std::string& executable_path);

class ResultsLog {
 public:
  // The box's lines at the start; the file is not touched until the first change.
  ResultsLog(std::string file_name, const std::vector<std::string>& lines);

  // Lines [first, first + count) of the box (count at least 1) are now `lines` (at least one).
  // The change stands even when the file can't follow it; raises as MirroredFile::Update.
  void Replace(std::size_t first, std::size_t count, const std::vector<std::string>& lines);

  std::size_t LineCount() const { return starts_.size(); }
  // The lines joined by CR LF, as the file holds them.
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
  std::vector<std::size_t> starts_;  // where each line begins in text_
  MirroredFile file_;
};

}  // namespace korvex
