#include "host/whole_line_builder.h"

#include <optional>

#include "host/code_page_437.h"

namespace tavrin {
namespace {

constexpr unsigned char kTab = 9;
constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kDelete = 127;
constexpr unsigned char kUnknown = '?';

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

WholeLineBuilder::Step WholeLineBuilder::feed(unsigned char byte) {
  if (missing_ > 0) {
    if (isContinuation(byte)) {
      codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
      if (--missing_ > 0) return Step::kMore;
      // The glyphs of the control codes (a line feed's, a byte 26's) and overlong forms of ASCII
      // would put control bytes into the line: they are unknown like the glyphs the code page
      // lacks.
      const std::optional<unsigned char> code = codeOfGlyph(codePoint_);
      const bool usable = code && *code >= 32 && *code != kDelete && codePoint_ >= 0x80;
      return add(usable ? *code : kUnknown, true);
    }
    // The character broke off: it counts as one unknown, and this byte starts afresh.
    missing_ = 0;
    if (Step step = add(kUnknown, true); step == Step::kTooLong) return step;
  }
  if (byte == kLineFeed) return Step::kEnded;
  if (byte == kCarriageReturn) return Step::kCarriageReturn;
  if ((byte < 32 && byte != kTab) || byte == kDelete) return add(byte, false);
  if (byte < 0x80) return add(byte, true);
  if (!utf8_ && highByteCodes_) {
    const unsigned char code = (*highByteCodes_)[byte - 0x80];
    return add(code != 0 ? code : kUnknown, true);
  }
  if (!utf8_) return add(byte, true);
  if (byte >= 0xC2 && byte <= 0xDF) {
    codePoint_ = byte & 0x1F;
    missing_ = 1;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    codePoint_ = byte & 0x0F;
    missing_ = 2;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    codePoint_ = byte & 0x07;
    missing_ = 3;
  } else {
    return add(kUnknown, true);
  }
  return Step::kMore;
}

std::string WholeLineBuilder::take() {
  if (missing_ > 0) {
    missing_ = 0;
    if (characters_ < longest_) text_ += static_cast<char>(kUnknown);
  }
  return text_;
}

WholeLineBuilder::Step WholeLineBuilder::add(unsigned char code, bool kept) {
  if (++characters_ > longest_) return Step::kTooLong;
  if (kept) text_ += static_cast<char>(code);
  return Step::kMore;
}

}  // namespace tavrin
