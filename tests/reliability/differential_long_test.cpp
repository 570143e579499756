// The differential checks with a million random inputs each (see Differential.h).
#include <gtest/gtest.h>

#include <iostream>

#include "tests/reliability/Differential.h"

namespace korvex::test {
namespace {

TEST(FormatNumberDifferential, MillionRandomValues) {
  std::cout << CheckFormatNumberOnRandomValues(19700101, 1000000) << " random values\n";
}

TEST(StrToIntDifferential, MillionRandomTexts) {
  std::cout << CheckStrToIntOnRandomTexts(19700101, 1000000) << " random texts\n";
}

}  // namespace
}  // namespace korvex::test
