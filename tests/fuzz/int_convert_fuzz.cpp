// Fuzz target: the whole-number conversion of box texts against its reference. Any text must
// give the reference's value, or, when the reference finds it bad, the default and the exact
// conversion error.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/errors/Exceptions.h"
#include "platform/values/IntConvert.h"
#include "tests/reliability/ReferenceNumbers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::int32_t expected = 0;
  const bool good = korvex::test::ReferenceStrToInt(text, expected);
  std::int32_t got = 0;
  const bool converted = korvex::TryStrToInt(text, got);
  bool same = converted == good && (!good || got == expected) &&
              korvex::StrToIntDef(text, -7) == (good ? expected : -7);
  if (!good) {
    try {
      korvex::StrToInt(text);
      same = false;
    } catch (const korvex::EConvertError& error) {
      same = same && error.Message() == "'" + text + "' is not a valid integer value";
    }
  }
  if (!same) {
    std::fprintf(stderr, "\"%s\": %s %d, the rule %s %d\n", text.c_str(),
                 converted ? "good" : "bad", got, good ? "good" : "bad", expected);
    __builtin_trap();
  }
  return 0;
}
