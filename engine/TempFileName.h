// The name of the temp file a run copies to and writes, made from the temp path text.
#pragma once

#include <string>

namespace korvex {

// The temp path text joined directly with "write_test.tmp": no separator is added, so a path
// without a trailing "/" gives a name beside the folder rather than in it.
inline std::string TempFileName(const std::string& temp_path) {
  return temp_path + "write_test.tmp";
}

}  // namespace korvex
