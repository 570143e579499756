// Which file a name denotes: its identity, the same for every name of it (a link to it, another
// spelling of its path).
#pragma once

#include <cstdint>
#include <string>

namespace korvex {

// A file's device and inode: what makes it the file it is, whatever its names.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file the name denotes (a link followed); false when it can't be looked up.
bool IdentityByName(const std::string& name, FileIdentity& identity);

}  // namespace korvex
