/*
 * Fixes the grammar shared by TryStrToInt, StrToInt and StrToIntDef by running the same texts
 * through all three. A bad text must give false, an EConvertError quoting the text, or the
 * caller's default, respectively.
 */
#include "platform/values/IntConvert.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/errors/Exceptions.h"

namespace korvex {
namespace {

using ::testing::Property;
using ::testing::Throws;

struct Good {
  std::string text;
  std::int32_t value;
};

TEST(IntConvertTest, AcceptsWholeNumbers) {
  // Decimals must fit the signed range, but hexadecimals may fill all 32 bits and are read as
  // two's complement, so $FFFFFFFF is -1. A minus sign then negates that: -$FFFFFFFF is 1, and
  // -$80000000 wraps back to INT32_MIN. Leading zeros don't count towards the size.
  const Good cases[] = {
      {"0", 0},
      {"1024", 1024},
      {"+5", 5},
      {"-5", -5},
      {"-0", 0},
      {"   5", 5},
      {" -5", -5},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"000000000000002147483647", 2147483647},
      {"$400", 1024},
      {"x400", 1024},
      {"X400", 1024},
      {"0x400", 1024},
      {"0X400", 1024},
      {"x1F", 31},
      {"0X1f", 31},
      {"$aBcD", 0xABCD},
      {"$7FFFFFFF", 2147483647},
      {"$80000000", INT32_MIN},
      {"$FFFFFFFF", -1},
      {"0x0000000000FFFFFFFF", -1},
      {"-$1", -1},
      {"+$10", 16},
      {"-$FFFFFFFF", 1},
      {"-$80000000", INT32_MIN},
      {"  -0x10", -16},
  };
  for (const Good& c : cases) {
    // Neither 12345 nor the default 99 below is an expected value, so an unset result or a wrongly
    // used default shows up.
    std::int32_t value = 12345;
    EXPECT_TRUE(TryStrToInt(c.text, value)) << "'" << c.text << "'";
    EXPECT_EQ(value, c.value) << "'" << c.text << "'";
    EXPECT_EQ(StrToInt(c.text), c.value) << "'" << c.text << "'";
    EXPECT_EQ(StrToIntDef(c.text, 99), c.value) << "'" << c.text << "'";
  }
}

TEST(IntConvertTest, RejectsEverythingElse) {
  // Only leading spaces are skipped, not tabs or trailing blanks. Texts with a NUL need an
  // explicit length, or they would end at it, and "\0" "5" is split because "\05" is a single
  // octal escape.
  const std::string cases[] = {
      "",
      " ",
      "+",
      "-",
      "+-5",
      "-+5",
      "--5",
      "- 5",
      "5 ",
      "\t5",
      "\n5",
      "5\t",
      "5x",
      "1.0",
      "1e3",
      "1,000",
      "abc",
      "2147483648",
      "-2147483649",
      "+2147483648",
      "99999999999999999999999999999999",
      "-99999999999999999999999999999999",
      "$",
      "x",
      "0x",
      "-$",
      "$ 1",
      "$-1",
      "$100000000",
      "0x1FFFFFFFF",
      "$FFFFFFFFFFFFFFFFFFFF",
      "$G",
      "0x1g",
      "0b101",
      "00x1",
      "$$1",
      "x0x1",
      "\xEF\xBC\x95",  // a full-width digit five in UTF-8
      "5\xA0",
      std::string("5\0", 2),
      std::string("\0" "5", 2),
      std::string("1\0" "2", 3),
  };
  for (const std::string& text : cases) {
    std::int32_t value = 12345;
    EXPECT_FALSE(TryStrToInt(text, value)) << "'" << text << "'";
    EXPECT_EQ(StrToIntDef(text, 1024), 1024) << "'" << text << "'";
    // Message(), not what(): a few of the texts hold a NUL.
    EXPECT_THAT([&] { StrToInt(text); },
                Throws<EConvertError>(Property(&EConvertError::Message,
                                               "'" + text + "' is not a valid integer value")));
  }
}

}  // namespace
}  // namespace korvex
