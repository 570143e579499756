/*
 * Compares names by the identity the Env looks up, falling back to folder and last part for files
 * not made yet.
 */
#include "platform/files/SameFile.h"

#include "platform/os/Env.h"
#include "platform/os/FileName.h"

namespace korvex {

bool IdentityByName(const std::string& name, FileId& identity) {
  FileInfo info;
  if (!NameFits(name) || Env::Current().Lookup(name.c_str(), info) != 0) return false;
  identity = info.id;
  return true;
}

bool DenoteOneFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  FileId id_a;
  FileId id_b;
  const bool a_exists = IdentityByName(a, id_a);
  const bool b_exists = IdentityByName(b, id_b);
  // When just one exists they can't be the same file.
  if (a_exists || b_exists) return a_exists && b_exists && id_a == id_b;
  const auto entry = [](const std::string& name) { return name.substr(LastSeparator(name) + 1); };
  // For "a/new" and "./a/new" the entries are both "new" and the folders share an id, so the
  // result is true. Entries are compared byte for byte.
  return entry(a) == entry(b) && IdentityByName(FolderOf(a), id_a) &&
         IdentityByName(FolderOf(b), id_b) && id_a == id_b;
}

}  // namespace korvex
