#include <windows.h>

#include "platform/os/Locale.h"

namespace korvex {

// The user's decimal symbol from the regional settings.
char LocaleDecimalSeparator() {
  wchar_t symbol[8] = {};
  const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, symbol, 8);
  return length == 2 && symbol[0] > 0 && symbol[0] < 0x80 ? static_cast<char>(symbol[0]) : '.';
}

}  // namespace korvex
