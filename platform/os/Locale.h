// What the user's locale says about number texts.
#pragma once

namespace korvex {

// The decimal symbol of the numeric locale that the environment names (LC_ALL, LC_NUMERIC,
// LANG), read through a locale object of its own so the process's locale is left as it is; "."
// when that symbol isn't exactly one character or the locale can't be loaded.
char LocaleDecimalSeparator();

}  // namespace korvex
