/*
 * Takes the decimal symbol from the environment's numeric locale through a locale object of its
 * own, so the program's global locale stays unchanged.
 */
#include "platform/os/Locale.h"

#include <langinfo.h>
#include <locale.h>

namespace korvex {

char LocaleDecimalSeparator() {
  const locale_t locale = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return '.';
  const char* symbol = nl_langinfo_l(RADIXCHAR, locale);
  // Only a one-byte symbol is used; a multibyte one gives '.'. Copied before freelocale, which
  // ends the text's life.
  const char separator =
      symbol != nullptr && symbol[0] != '\0' && symbol[1] == '\0' ? symbol[0] : '.';
  freelocale(locale);
  return separator;
}

}  // namespace korvex
