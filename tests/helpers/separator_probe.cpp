// Prints the decimal separator that a fresh process reads from its environment, then the
// process's own numeric locale after that read (", C" for a German LC_NUMERIC).
#include <clocale>
#include <cstdio>

#include "helpers/HelperVarnask.h"

int main() {
  const char separator = korvex::DecimalSeparator();
  std::printf("%c %s\n", separator, std::setlocale(LC_NUMERIC, nullptr));
  return 0;
}
