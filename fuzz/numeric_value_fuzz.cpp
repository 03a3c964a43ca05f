// Reads arbitrary texts as numbers and spells arbitrary floats as number texts, and checks that
// the two agree: every value has a text that reads back as that value (exactly for the whole
// numbers the program writes, to seven digits for the rest), and no text reads as a value that
// is not finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/number_text.h"
#include "fuzz_support.h"

namespace {

using tavrin::fuzz::check;

bool isSkipped(char c) { return c == ' ' || c == '\t' || c == '\n'; }

void checkText(const std::string& text) {
  const float value = tavrin::numericValue(text);
  check(std::isfinite(value));
  // Leading blanks are passed over.
  check(tavrin::numericValue(" " + text) == value);
  // A sign in front of a plain number negates it.
  std::size_t first = 0;
  while (first < text.size() && isSkipped(text[first])) ++first;
  if (first < text.size() && ((text[first] >= '0' && text[first] <= '9') || text[first] == '.')) {
    check(tavrin::numericValue("-" + text) == -value);
  }
}

void checkValue(float value) {
  const std::string text = tavrin::numberText(value);
  check(!text.empty() && (text[0] == ' ' || text[0] == '-'));
  if (!std::isfinite(value)) return;
  check((text[0] == '-') == (value < 0));
  check(text.size() <= 13);
  for (std::size_t i = 1; i < text.size(); ++i) {
    check(std::strchr("0123456789.E+-", text[i]) != nullptr);
  }
  const float back = tavrin::numericValue(text);
  const float magnitude = std::fabs(value);
  if (magnitude < 1e7F && magnitude == std::floor(magnitude)) {
    check(back == value);
    check(text.find_first_of(".E") == std::string::npos);
  } else {
    // Seven significant digits, then one rounding to single precision.
    check(std::fabs(back - value) <= magnitude * 1e-6F || std::fabs(back - value) <= 1e-44F);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  checkText(std::string(reinterpret_cast<const char*>(data), size));
  if (size >= 4) {
    float value = 0;
    std::memcpy(&value, data, sizeof value);
    checkValue(value);
    // The whole numbers that the program writes and reads back.
    std::int32_t whole = 0;
    std::memcpy(&whole, data, sizeof whole);
    checkValue(static_cast<float>(whole % 10000000));
  }
  return 0;
}
