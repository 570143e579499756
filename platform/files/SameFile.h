// Which file a name denotes: its FileId, the same for every name of it (a link to it, another
// spelling of its path).
#pragma once

#include <string>

#include "platform/os/FileId.h"

namespace korvex {

// The id of the file the name denotes (a link followed); false when it can't be looked up.
bool IdentityByName(const std::string& name, FileId& identity);

// Whether the two names denote one file: both name files of the same id, or, when neither exists
// yet, both name the same entry of the same folder, so the first to be made is the other. False
// for an empty name.
bool DenoteOneFile(const std::string& a, const std::string& b);

}  // namespace korvex
