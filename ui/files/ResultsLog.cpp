/*
 * Keeps the box's text as one string beside the offset at which each line begins, so a change
 * given in line numbers becomes a byte range without scanning the text. Replace edits that range,
 * brings the offsets back in step and passes the whole text to the mirrored file with the count of
 * leading bytes that stayed the same.
 */
#include "ui/files/ResultsLog.h"

#include <algorithm>
#include <utility>
#include "platform/os/FileName.h"

namespace korvex {
namespace {

constexpr char kBreak[] = "\r\n";
constexpr std::size_t kBreakLength = 2;

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += kBreak;
    text += lines[i];
  }
  return text;
}

// Where each line begins when the first of them begins at `at`.
std::vector<std::size_t> Starts(const std::vector<std::string>& lines, std::size_t at) {
  std::vector<std::size_t> starts;
  starts.reserve(lines.size());
  for (const std::string& line : lines) {
    starts.push_back(at);
    at += line.size() + kBreakLength;
  }
  return starts;
}

}  // namespace

// With no separator, npos + 1 wraps to 0 and the name is plain "Log.txt".
std::string LogFileName(const std::string& executable_path) {
  return executable_path.substr(0, LastSeparator(executable_path) + 1) + "Log.txt";
}

ResultsLog::ResultsLog(std::string file_name, const std::vector<std::string>& lines)
    : text_(Join(lines)), starts_(Starts(lines, 0)), file_(std::move(file_name)) {}

void ResultsLog::Replace(std::size_t first, std::size_t count,
                         const std::vector<std::string>& lines) {
  // The replaced lines' text, without the break after the last of them.
  const std::size_t begin = starts_[first];
  const std::size_t end =
      first + count < starts_.size() ? starts_[first + count] - kBreakLength : text_.size();
  const std::string replacement = Join(lines);
  const auto same = std::mismatch(text_.begin() + begin, text_.begin() + end,
                                  replacement.begin(), replacement.end());
  const std::size_t unchanged = begin + static_cast<std::size_t>(same.second - replacement.begin());
  text_.replace(begin, end - begin, replacement);

  const std::vector<std::size_t> starts = Starts(lines, begin);
  const std::ptrdiff_t shift = static_cast<std::ptrdiff_t>(replacement.size()) -
                               static_cast<std::ptrdiff_t>(end - begin);
  const auto after = starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(first),
                                   starts_.begin() + static_cast<std::ptrdiff_t>(first + count));
  const auto inserted = starts_.insert(after, starts.begin(), starts.end());
  // Only the lines behind the new ones move, by the change in byte length; it is signed because a
  // replacement may be shorter.
  for (auto it = inserted + static_cast<std::ptrdiff_t>(starts.size()); it != starts_.end(); ++it) {
    *it = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(*it) + shift);
  }
  // Comes last, so that text_ and starts_ already agree if it raises.
  file_.Update(text_, unchanged);
}

}  // namespace korvex
