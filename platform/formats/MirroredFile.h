// A file kept equal to a text that changes, as the results log mirrors the results box. A text
// that only grew since the last update has just its new bytes appended; any other change rewrites
// the file in place from the first changed byte on and cuts it to the text's length. The file is
// never emptied on the way, so a reader sees old bytes or new ones, never an empty file; it is
// opened shared with nobody for each update and closed between two.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/FileId.h"

namespace korvex {

class MirroredFile {
 public:
  explicit MirroredFile(std::string name) : name_(std::move(name)) {}

  const std::string& Name() const { return name_; }

  // Makes the file hold `text`, whose first `unchanged` bytes are those of the text at the last
  // update. The whole text is written at the first update (an existing file is replaced, not
  // extended), after a failed one, and when the file is not as the last update left it (another
  // program replaced it or changed its length). A write that moves some but not all of its bytes
  // is followed by more for the rest, as a stream's is. The file is never written through a
  // symbolic link and only when it is a regular file (OpenOwnFile of platform/FileCalls.h).
  // Raises EFCreateError "Cannot create file "<absolute name>". <reason>" when the file can't be
  // opened or created, and EWriteError "Stream write error" (with the system text of the failed call as
  // its cause, when a call failed) when the bytes can't all be written; the file then ends where
  // the writing stopped.
  void Update(std::string_view text, std::size_t unchanged);

 private:
  // The file as the last update left it.
  struct Written {
    FileId id;
    std::int64_t size;
  };

  // Writes what changed into the open file and sets written_; raises EWriteError as Update.
  void WriteChange(int fd, std::string_view text, std::size_t unchanged,
                   const std::optional<Written>& last);

  std::string name_;
  std::optional<Written> written_;  // empty before the first update and after a failed one
};

}  // namespace korvex
