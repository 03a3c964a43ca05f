#include "files/text_reader.h"

#include <algorithm>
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

bool keyMatches(std::string_view line, const LineKey& key) {
  return line.substr(std::min(key.offset, line.size()), key.length) == key.value;
}

TextReader::TextReader(ReadStream& stream)
    : stream_(stream), buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)) {}

bool TextReader::fill(const StepLocation& location) {
  if (position_ < length_) return true;
  if (endOfFile_) return false;
  std::size_t got = 0;
  if (HostStatus status = stream_.read(buffer_.get(), kBufferSize, got)) {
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
  takeLine(line, nullptr, location);
}

bool TextReader::readLineWithKey(std::string& line, const LineKey& key,
                                 const StepLocation& location) {
  line.clear();
  if (atEnd(location)) throw FileError(FailureKind::kInputPastEndOfFile, location.text());
  // Most lines lie whole in the buffer and end in a CR with nothing before it that the rules
  // look at: such a line is exactly the bytes before its CR, and is looked at where it lies.
  const char* start = buffer_.get() + position_;
  const char* end = buffer_.get() + length_;
  const char* stop = findLineStop(start, end);
  if (stop == end || *stop != kCarriageReturn) return takeLine(line, &key, location);
  const std::string_view whole(start, static_cast<std::size_t>(stop - start));
  const bool kept = keyMatches(whole, key);
  if (kept) line.assign(whole);
  position_ += whole.size() + 1;
  if (peek(location) == kLineFeed) take();
  return kept;
}

bool TextReader::takeLine(std::string& line, const LineKey* key, const StepLocation& location) {
  // Whether the last byte taken into this line was a line feed: a CR right after one is text.
  bool afterLineFeed = false;
  // With a key, the line is kept until it holds the key's characters and they differ; from then
  // on its bytes are only passed over.
  bool decided = key == nullptr;
  bool kept = true;
  const std::size_t decisive = key == nullptr ? 0 : key->offset + key->length;
  auto keep = [&](const char* from, std::size_t count) {
    if (!kept) return;
    if (!decided) {
      const std::size_t room = decisive - line.size();
      if (count < room) {
        line.append(from, count);
        return;
      }
      line.append(from, room);
      decided = true;
      kept = keyMatches(line, *key);
      if (!kept) {
        line.clear();
        return;
      }
      from += room;
      count -= room;
    }
    line.append(from, count);
  };
  for (;;) {
    // The bytes up to the next one the rules look at are taken as one run; a 100 MB line stays
    // quick.
    if (!fill(location)) break;
    const char* start = buffer_.get() + position_;
    const char* end = buffer_.get() + length_;
    const char* stop = findLineStop(start, end);
    if (stop != start) {
      keep(start, static_cast<std::size_t>(stop - start));
      afterLineFeed = false;
      position_ += static_cast<std::size_t>(stop - start);
      if (stop == end) continue;
    }
    const char byte = *stop;
    if (byte == kEndOfData) break;
    take();
    if (byte == 0) continue;
    if (byte == kCarriageReturn && !afterLineFeed) {
      if (peek(location) == kLineFeed) take();
      break;
    }
    keep(&byte, 1);
    afterLineFeed = byte == kLineFeed;
  }
  // A line shorter than its key's place is kept or not by what it has.
  if (!decided && !keyMatches(line, *key)) {
    line.clear();
    return false;
  }
  return kept;
}

std::string TextReader::readItem(const StepLocation& location, std::size_t limit) {
  while (peek(location) == kBlank) take();
  if (atEnd(location)) throw FileError(FailureKind::kInputPastEndOfFile, location.text());

  std::string item;
  if (peek(location) == kQuote) {
    take();
    for (int byte = peek(location); byte != kEnd && byte != kQuote; byte = peek(location)) {
      if (item.size() == limit) return item;
      item.push_back(static_cast<char>(byte));
      take();
    }
    if (peek(location) == kQuote) take();
  } else {
    bool afterLineFeed = false;
    for (int byte = peek(location); byte != kEnd && byte != kComma; byte = peek(location)) {
      if (item.size() == limit) {
        trimTrailingBlanks(item);
        return item;
      }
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
