// How a document the program writes for the user (the sweep chart) is told from any other file:
// by its first bytes, so that only such a document is ever replaced by a new one.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace korvex {

// Whether a file's first bytes (up to kDocumentStart of them) are those of the program's document.
using OwnDocument = std::function<bool(const std::string& start)>;
constexpr std::size_t kDocumentStart = 4096;

}  // namespace korvex
