// Box text to a signed 32-bit whole number: leading spaces, an optional sign, then decimal digits
// in range or a hexadecimal pattern after "$", "x", "X", "0x" or "0X", and nothing after.
#pragma once

#include <cstdint>
#include <string>

namespace korvex {

// True and the value when the text is a whole number by the rule above.
bool TryStrToInt(const std::string& text, std::int32_t& value);

// Strict: raises EConvertError "'<text>' is not a valid integer value" for bad text.
std::int32_t StrToInt(const std::string& text);

// Lenient: the default for bad text.
std::int32_t StrToIntDef(const std::string& text, std::int32_t default_value);

}  // namespace korvex
