#include "files/text_reader.h"

#include <bit>

#include "console/run_failure.h"
#include "files/file_names.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavrin {
namespace {

constexpr int kCarriageReturn = 13;
constexpr int kLineFeed = 10;
constexpr int kEndOfData = 26;
constexpr int kBlank = ' ';
constexpr int kTab = 9;
constexpr int kQuote = '"';
constexpr int kComma = ',';

// Removes blanks from the end of an item.
void trimTrailingBlanks(std::string& item) {
  const std::size_t last = item.find_last_not_of(' ');
  item.erase(last == std::string::npos ? 0 : last + 1);
}

// Whether a line's reading rules have something to say about the byte: a CR or LF may end the
// line, a byte 0 is dropped, a byte 26 ends the data. Every other byte is copied as it is.
bool stopsALine(char byte) {
  return byte == kCarriageReturn || byte == kLineFeed || byte == 0 || byte == kEndOfData;
}

// The first byte from `from` on that stops a line, or `to` when there is none. This is the
// reader's inner loop over every byte of a file, so where SSE2 is there it looks at 16 bytes at
// once: the four bytes that stop a line all lie below 32, and only a block holding such a control
// byte (most often the line's own CR) is looked at byte by byte.
const char* findLineStop(const char* from, const char* to) {
#if defined(__SSE2__)
  constexpr std::ptrdiff_t kBlock = 16;
  const __m128i highestControl = _mm_set1_epi8(31);
  for (; to - from >= kBlock; from += kBlock) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    // A byte is below 32 exactly when the unsigned minimum of it and 31 is the byte itself.
    auto controls = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(block, highestControl), block)));
    for (; controls != 0; controls &= controls - 1) {
      const char* at = from + std::countr_zero(controls);
      if (stopsALine(*at)) return at;
    }
  }
#endif
  while (from != to && !stopsALine(*from)) ++from;
  return from;
}

}  // namespace

std::string StepLocation::text() const {
  std::string location(step_);
  if (!name_.empty()) {
    location += ' ';
    location += name_;
  }
  return location;
}

TextReader::TextReader(ReadStream& stream) : stream_(stream) {}

bool TextReader::fill(const StepLocation& location) {
  if (position_ < length_) return true;
  if (endOfFile_) return false;
  std::size_t got = 0;
  if (HostStatus status = stream_.read(buffer_.data(), buffer_.size(), got)) {
    throw FileError(failureForErrno(status), location.text());
  }
  position_ = 0;
  length_ = got;
  if (got == 0) endOfFile_ = true;
  return got != 0;
}

int TextReader::peek(const StepLocation& location) {
  if (!fill(location)) return kEnd;
  const int byte = static_cast<unsigned char>(buffer_[position_]);
  return byte == kEndOfData ? kEnd : byte;
}

bool TextReader::atEnd(const StepLocation& location) { return peek(location) == kEnd; }

std::string TextReader::readLine(const StepLocation& location) {
  std::string line;
  readLine(line, location);
  return line;
}

void TextReader::readLine(std::string& line, const StepLocation& location) {
  line.clear();
  if (atEnd(location)) throw FileError(FailureKind::kInputPastEndOfFile, location.text());
  // Whether the last byte taken into this line was a line feed: a CR right after one is text.
  bool afterLineFeed = false;
  for (;;) {
    // The bytes up to the next one the rules look at are taken as one run; a 100 MB line stays
    // quick.
    if (!fill(location)) return;
    const char* start = buffer_.data() + position_;
    const char* end = buffer_.data() + length_;
    const char* stop = findLineStop(start, end);
    if (stop != start) {
      line.append(start, stop);
      afterLineFeed = false;
      position_ += static_cast<std::size_t>(stop - start);
      if (stop == end) continue;
    }
    const char byte = *stop;
    if (byte == kEndOfData) return;
    take();
    if (byte == 0) continue;
    if (byte == kCarriageReturn && !afterLineFeed) {
      if (peek(location) == kLineFeed) take();
      return;
    }
    line.push_back(byte);
    afterLineFeed = byte == kLineFeed;
  }
}

std::string TextReader::readItem(const StepLocation& location) {
  while (peek(location) == kBlank) take();
  if (atEnd(location)) throw FileError(FailureKind::kInputPastEndOfFile, location.text());

  std::string item;
  if (peek(location) == kQuote) {
    take();
    for (int byte = peek(location); byte != kEnd && byte != kQuote; byte = peek(location)) {
      item.push_back(static_cast<char>(byte));
      take();
    }
    if (peek(location) == kQuote) take();
  } else {
    bool afterLineFeed = false;
    for (int byte = peek(location); byte != kEnd && byte != kComma; byte = peek(location)) {
      if (byte == kCarriageReturn && !afterLineFeed) break;
      take();
      afterLineFeed = byte == kLineFeed;
      if (byte == kLineFeed || byte == kCarriageReturn) continue;
      // Leading blanks and tabs never start the item.
      if (item.empty() && (byte == kBlank || byte == kTab)) continue;
      item.push_back(static_cast<char>(byte));
    }
    trimTrailingBlanks(item);
  }

  while (peek(location) == kBlank) take();
  const int next = peek(location);
  if (next == kComma) {
    take();
  } else if (next == kCarriageReturn) {
    take();
    if (peek(location) == kLineFeed) take();
  }
  return item;
}

}  // namespace tavrin
