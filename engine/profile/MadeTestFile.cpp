/*
 * Makes a file of the given size, filled with random bytes piece by piece, and leaves its removal
 * to a member, so the file also goes when filling it fails halfway.
 */
#include "engine/profile/MadeTestFile.h"

#include <algorithm>

#include "engine/profile/RandomBytes.h"
#include "engine/profile/SplitMix.h"
#include "platform/Env.h"
#include "platform/IoBuffer.h"
#include "platform/ProcessId.h"

namespace korvex {
namespace {

constexpr std::size_t kFillChunk = std::size_t{8} << 20;

std::string MadeName(const std::string& folder) {
  // An empty folder gets no slash, which gives a name in the current directory rather than in the
  // root.
  std::string name = folder;
  if (!name.empty() && name.back() != '/') name += '/';
  return name + "korvex-profile-" + std::to_string(ProcessId()) + ".tmp";
}

}  // namespace

MadeTestFile::Remover::~Remover() {
  if (made) Env::Current().Unlink(name.c_str());
}

MadeTestFile::MadeTestFile(const std::string& folder, std::int64_t size, bool direct)
    : remover_{MadeName(folder)}, file_(IoFile::CreateNew(remover_.name, direct)) {
  // Set only once CreateNew has succeeded, so a failed creation unlinks nothing.
  remover_.made = true;
  IoBuffer buffer(kFillChunk);
  std::uint64_t seed = static_cast<std::uint64_t>(Env::Current().NowNanos());
  for (std::int64_t done = 0; done < size;) {
    // The last piece is cut to what is left: 20 MiB go out as 8, 8 and 4.
    const std::size_t piece =
        static_cast<std::size_t>(std::min<std::int64_t>(size - done, kFillChunk));
    FillRandomBytes(buffer.Data(), piece, SplitMix64(seed));
    file_.WriteAt(buffer.Data(), piece, done);
    done += static_cast<std::int64_t>(piece);
  }
  file_.Flush();
}

}  // namespace korvex
