#include "base/number_text.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace tavrin {
namespace {

constexpr int kSignificantDigits = 7;
constexpr float kPlainLimit = 10000000.0F;

// The digits of a non-zero magnitude rounded to 7 significant digits, a following digit of 5 or
// more rounding up (not to even), with trailing zeros dropped; `exponent` is the power of ten of
// the first digit.
std::string significantDigits(double magnitude, int& exponent) {
  // Far more digits than a float's 24 bits can carry into the eighth place, so the eighth digit
  // printed is the true one and not itself rounded.
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%.60e", magnitude);
  const std::string_view text(buffer);
  const std::size_t ePos = text.find('e');
  exponent = 0;
  std::from_chars(text.data() + ePos + (text[ePos + 1] == '+' ? 2 : 1), text.data() + text.size(),
                  exponent);
  std::string digits;
  digits += text[0];
  digits.append(text.substr(2, kSignificantDigits - 1));
  if (text[kSignificantDigits + 1] >= '5') {
    int i = kSignificantDigits - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {
      digits.insert(digits.begin(), '1');
      digits.pop_back();
      ++exponent;
    }
  }
  digits.erase(digits.find_last_not_of('0') + 1);
  return digits;
}

// Seven significant digits in plain form where they fit, otherwise in exponent form.
std::string roundedText(double magnitude) {
  int exponent = 0;
  const std::string digits = significantDigits(magnitude, exponent);
  const int k = static_cast<int>(digits.size());
  const int last = exponent - (k - 1);  // the power of ten of the last digit
  if (last >= -7 && last <= 7 && k + last <= kSignificantDigits) {
    if (last >= 0) return digits + std::string(last, '0');
    if (k + last > 0) return digits.substr(0, k + last) + '.' + digits.substr(k + last);
    return '.' + std::string(-(k + last), '0') + digits;
  }
  std::string text = digits.substr(0, 1);
  if (k > 1) text += '.' + digits.substr(1);
  char tail[16];
  std::snprintf(tail, sizeof tail, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  return text + tail;
}

bool isSkipped(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Reads characters of a text one by one, passing over the blanks, tabs and line feeds that may
// stand between the characters of a number.
class NumberReader {
 public:
  explicit NumberReader(std::string_view text) : text_(text) { skip(); }
  bool atEnd() const { return pos_ >= text_.size(); }
  char peek() const { return atEnd() ? '\0' : text_[pos_]; }
  void advance() {
    ++pos_;
    skip();
  }

 private:
  void skip() {
    while (!atEnd() && isSkipped(text_[pos_])) ++pos_;
  }
  std::string_view text_;
  std::size_t pos_ = 0;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int digitValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 99;
}

// A whole number in base 16 or 8 after "&H" or "&O"; no digits give 0.
float radixValue(NumberReader& reader, int base) {
  double value = 0;
  while (digitValue(reader.peek()) < base) {
    value = value * base + digitValue(reader.peek());
    reader.advance();
  }
  return value > FLT_MAX ? FLT_MAX : static_cast<float>(value);
}

}  // namespace

std::string numberText(float value) {
  const std::string sign = std::signbit(value) && value != 0 ? "-" : " ";
  const float magnitude = std::fabs(value);
  if (std::isnan(magnitude)) return sign + "NaN";
  if (std::isinf(magnitude)) return sign + "Inf";
  if (magnitude < kPlainLimit && magnitude == std::floor(magnitude)) {
    return sign + std::to_string(static_cast<long>(magnitude));
  }
  return sign + roundedText(magnitude);
}

float numericValue(const std::string& text) {
  NumberReader reader(text);
  if (reader.peek() == '&') {
    reader.advance();
    const char radix = reader.peek();
    if (radix == 'H' || radix == 'h') {
      reader.advance();
      return radixValue(reader, 16);
    }
    if (radix == 'O' || radix == 'o') {
      reader.advance();
      return radixValue(reader, 8);
    }
    return 0;
  }

  // The number is gathered into a clean decimal text and converted in one step, so that it is
  // rounded to single precision once, whatever the locale.
  std::string clean;
  bool negative = false;
  if (reader.peek() == '+' || reader.peek() == '-') {
    negative = reader.peek() == '-';
    reader.advance();
  }
  std::string digits;  // integer and fraction digits without the point
  int pointAt = 0;     // how many of `digits` stand before the point
  while (isDigit(reader.peek())) {
    digits += reader.peek();
    reader.advance();
  }
  pointAt = static_cast<int>(digits.size());
  if (reader.peek() == '.') {
    reader.advance();
    while (isDigit(reader.peek())) {
      digits += reader.peek();
      reader.advance();
    }
  }
  if (digits.empty()) return 0;

  long exponent = 0;
  const char marker = reader.peek();
  if (marker == 'E' || marker == 'e' || marker == 'D' || marker == 'd') {
    reader.advance();
    bool exponentNegative = false;
    if (reader.peek() == '+' || reader.peek() == '-') {
      exponentNegative = reader.peek() == '-';
      reader.advance();
    }
    while (isDigit(reader.peek())) {
      // Beyond any float's range either way; capped so that it cannot overflow.
      if (exponent < 100000) exponent = exponent * 10 + (reader.peek() - '0');
      reader.advance();
    }
    if (exponentNegative) exponent = -exponent;
  }

  const std::size_t firstNonZero = digits.find_first_not_of('0');
  if (firstNonZero == std::string::npos) return 0;
  // The power of ten of the first significant digit tells an overflow from an underflow.
  const long leadingPower = pointAt - static_cast<long>(firstNonZero) - 1 + exponent;
  if (leadingPower > 40) return negative ? -FLT_MAX : FLT_MAX;
  if (leadingPower < -50) return 0;

  clean = digits.substr(firstNonZero) + 'e' +
          std::to_string(exponent + pointAt - static_cast<long>(digits.size()));
  float value = 0;
  const auto result = std::from_chars(clean.data(), clean.data() + clean.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    value = leadingPower > 0 ? FLT_MAX : 0;
  }
  return negative ? -value : value;
}

}  // namespace tavrin
