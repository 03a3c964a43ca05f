#include "base/number_text.h"

#include <cfloat>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tavrin {
namespace {

TEST(NumberTextTest, SpellsValuesAsTheScreenShowsThem) {
  struct Case {
    float value;
    const char* text;
  };
  const std::vector<Case> cases = {
      // Whole numbers below 10,000,000: plain digits.
      {23, " 23"},
      {2191, " 2191"},
      {0, " 0"},
      {-0.0F, " 0"},
      {-1, "-1"},
      {9999999, " 9999999"},
      {-9999999, "-9999999"},
      // Seven significant digits, trailing zeros dropped, plain where they fit.
      {0.5F, " .5"},
      {-0.25F, "-.25"},
      {0.1F, " .1"},
      {1.5F, " 1.5"},
      {123.456F, " 123.456"},
      {1234567.5F, " 1234568"},
      {1234568.5F, " 1234569"},  // a following 5 rounds up, not to even
      {1.99999988F, " 2"},       // the rounding carries through every digit
      {1e-7F, " .0000001"},
      {0.00001234F, " 1.234E-05"},
      // Exponent form.
      {10000000, " 1E+07"},
      {12345678, " 1.234568E+07"},
      {-12345678, "-1.234568E+07"},
      {0.00000001F, " 1E-08"},
      {1e20F, " 1E+20"},
      {99999992.0F, " 9.999999E+07"},
      {2.5e-20F, " 2.5E-20"},
      {FLT_MAX, " 3.402823E+38"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(numberText(c.value), c.text) << c.value;
  }
}

TEST(NumericValueTest, ReadsTheNumberATextBeginsWith) {
  struct Case {
    const char* text;
    float value;
  };
  const std::vector<Case> cases = {
      {" 7.9", 7.9F},
      {"-0.5", -0.5F},
      {"+5", 5},
      {".5", 0.5F},
      {"0305", 305},
      {"1E3", 1000},
      {"1e3", 1000},
      {"1D2", 100},
      {"2.5E-1", 0.25F},
      {"4e+2", 400},
      {"1e", 1},
      {"1e+", 1},
      {"1e2.5", 100},
      {"12abc", 12},
      {"1.2.3", 1.2F},
      {"1,5", 1},
      {"5-", 5},
      // Blanks, tabs and line feeds are skipped, leading or inside.
      {" 1 2", 12},
      {"\t\n 42", 42},
      {"- 3", -3},
      {"1 . 5", 1.5F},
      {"1 e 2", 100},
      // Hexadecimal and octal whole numbers.
      {"&H1F", 31},
      {"&h1f", 31},
      {"&O17", 15},
      {"&o17", 15},
      {" &H FF", 255},
      {"&O18", 1},
      {"&H", 0},
      {"&HG", 0},
      {"&17", 0},
      // No number at all.
      {"RR", 0},
      {"", 0},
      {"-", 0},
      {".", 0},
      {"+-5", 0},
      {"E5", 0},
      {"-&H1F", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(numericValue(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(NumericValueTest, RoundsToSinglePrecisionOnce) {
  EXPECT_EQ(numericValue("0.1"), 0.1F);
  EXPECT_EQ(numericValue("16777217"), 16777216.0F);
  // Just above the midpoint between 1 and the next float: rounding through a double first would
  // land on the midpoint and then round down to 1.
  EXPECT_EQ(numericValue("1.0000000596046447753906251"), 1.00000011920928955078125F);
  EXPECT_EQ(numericValue(std::string(60, '0') + "25"), 25);
  EXPECT_EQ(numericValue("0." + std::string(40, '0') + "1E41"), 1);
}

TEST(NumericValueTest, OutOfRangeValuesStayFinite) {
  EXPECT_EQ(numericValue("1E50"), FLT_MAX);
  EXPECT_EQ(numericValue("-1E50"), -FLT_MAX);
  EXPECT_EQ(numericValue("1E99999999999999999999"), FLT_MAX);
  EXPECT_EQ(numericValue("&H" + std::string(40, 'F')), FLT_MAX);
  EXPECT_EQ(numericValue("1E-50"), 0);
  EXPECT_EQ(numericValue("0E999999999"), 0);
}

}  // namespace
}  // namespace tavrin
