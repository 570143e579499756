#include "ui/ResultsLog.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

#include "platform/Exceptions.h"
#include "platform/FileStream.h"

namespace korvex {

std::string LogFileName(const std::string& executable_path) {
  return executable_path.substr(0, executable_path.rfind('/') + 1) + "Log.txt";
}

void WriteLog(const std::string& file_name, const std::string& text) {
  const std::unique_ptr<TFileStream> file = TFileStream::Create(file_name);
  // A stream writes at most 2^31 - 1 bytes at a time; a longer text goes in pieces.
  constexpr std::size_t kMaxPiece = std::numeric_limits<std::int32_t>::max();
  for (std::size_t done = 0; done < text.size();) {
    const auto piece = static_cast<std::int32_t>(std::min(kMaxPiece, text.size() - done));
    if (file->Write(text.data() + done, piece) != piece) throw EWriteError("Stream write error");
    done += static_cast<std::size_t>(piece);
  }
}

}  // namespace korvex
