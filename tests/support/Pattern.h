// Whole-text matches of an ECMAScript regular expression, alike on every system (GoogleTest's
// own expressions are POSIX's on Linux and a small set of its own on Windows), and a text such as
// a path made literal in one.
#pragma once

#include <gmock/gmock.h>

#include <regex>
#include <string>

namespace korvex::test {

MATCHER_P(MatchesPattern, pattern, "matches " + std::string(pattern)) {
  return std::regex_match(std::string(arg), std::regex(pattern));
}

// The text with every character that means something in a pattern escaped.
inline std::string Literal(const std::string& text) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, special, R"(\$&)");
}

}  // namespace korvex::test
