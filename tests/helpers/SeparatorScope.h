// Sets the process-wide decimal separator for one test and puts the previous one back after.
#pragma once

#include "helpers/HelperVarnask.h"

namespace korvex::test {

class SeparatorScope {
 public:
  explicit SeparatorScope(char separator) : previous_(DecimalSeparator()) {
    SetDecimalSeparator(separator);
  }
  ~SeparatorScope() { SetDecimalSeparator(previous_); }
  SeparatorScope(const SeparatorScope&) = delete;
  SeparatorScope& operator=(const SeparatorScope&) = delete;

 private:
  char previous_;
};

}  // namespace korvex::test
