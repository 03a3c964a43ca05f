#include "files/text_reader.h"

#include "console/run_failure.h"
#include "files/file_names.h"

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

}  // namespace

TextReader::TextReader(ReadStream& stream) : stream_(stream) {}

bool TextReader::fill(const std::string& location) {
  if (position_ < length_) return true;
  if (endOfFile_) return false;
  std::size_t got = 0;
  if (HostStatus status = stream_.read(buffer_.data(), buffer_.size(), got)) {
    throw FileError(failureForErrno(status), location);
  }
  position_ = 0;
  length_ = got;
  if (got == 0) endOfFile_ = true;
  return got != 0;
}

int TextReader::peek(const std::string& location) {
  if (!fill(location)) return kEnd;
  const int byte = static_cast<unsigned char>(buffer_[position_]);
  return byte == kEndOfData ? kEnd : byte;
}

bool TextReader::atEnd(const std::string& location) { return peek(location) == kEnd; }

std::string TextReader::readLine(const std::string& location) {
  if (atEnd(location)) throw FileError(FailureKind::kInputPastEndOfFile, location);
  std::string line;
  // Whether the last byte taken into this line was a line feed: a CR right after one is text.
  bool afterLineFeed = false;
  for (;;) {
    // Ordinary bytes are copied a buffer's stretch at a time; a 100 MB line stays quick.
    if (!fill(location)) return line;
    const char* start = buffer_.data() + position_;
    const char* end = buffer_.data() + length_;
    const char* scan = start;
    while (scan < end && *scan != kCarriageReturn && *scan != kLineFeed && *scan != 0 &&
           *scan != kEndOfData) {
      ++scan;
    }
    if (scan != start) {
      line.append(start, scan);
      afterLineFeed = false;
      position_ += static_cast<std::size_t>(scan - start);
      continue;
    }
    const int byte = peek(location);
    if (byte == kEnd) return line;
    take();
    if (byte == 0) continue;
    if (byte == kCarriageReturn && !afterLineFeed) {
      if (peek(location) == kLineFeed) take();
      return line;
    }
    line.push_back(static_cast<char>(byte));
    afterLineFeed = byte == kLineFeed;
  }
}

std::string TextReader::readItem(const std::string& location) {
  while (peek(location) == kBlank) take();
  if (atEnd(location)) throw FileError(FailureKind::kInputPastEndOfFile, location);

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
