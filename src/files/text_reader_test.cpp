#include "files/text_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "base/run_failure.h"

namespace tavrin {
namespace {

// A location only points at its texts: one that could be made from a temporary would dangle.
static_assert(!std::is_convertible_v<std::string, StepLocation>);
static_assert(!std::is_constructible_v<StepLocation, const char*, std::string>);
static_assert(std::is_constructible_v<StepLocation, const char*, const std::string&>);

// A file held in memory, handed out `chunk` bytes per read so that every rule is also seen
// across the edge of the reader's buffer.
class MemoryStream final : public ReadStream {
 public:
  MemoryStream(std::string bytes, std::size_t chunk) : bytes_(std::move(bytes)), chunk_(chunk) {}
  HostStatus read(char* buffer, std::size_t capacity, std::size_t& got) override {
    got = std::min({capacity, chunk_, bytes_.size() - offset_});
    std::memcpy(buffer, bytes_.data() + offset_, got);
    offset_ += got;
    return 0;
  }
  std::size_t bytesLeft() const override { return bytes_.size() - offset_; }

 private:
  std::string bytes_;
  std::size_t chunk_;
  std::size_t offset_ = 0;
};

// What one operation gave: the text read, "end"/"more" for atEnd, or "past" for "Input past
// end of file".
std::string perform(TextReader& reader, char operation) {
  try {
    switch (operation) {
      case 'L':
        return reader.readLine("here");
      case 'I':
        return reader.readItem("here");
      default:
        return reader.atEnd("here") ? "end" : "more";
    }
  } catch (const StepFailure& error) {
    EXPECT_EQ(error.location(), "here");
    return error.kind() == FailureKind::kInputPastEndOfFile ? "past" : "other failure";
  }
}

struct ReadCase {
  const char* name;
  std::string bytes;
  std::string operations;  // L line, I item, E end test
  std::vector<std::string> results;
};

class ReadRuleTest : public ::testing::TestWithParam<std::tuple<ReadCase, std::size_t>> {};

TEST_P(ReadRuleTest, GivesWhatTheRulesSay) {
  const auto& [c, chunk] = GetParam();
  MemoryStream stream(c.bytes, chunk);
  TextReader reader(stream);
  std::vector<std::string> results;
  for (char operation : c.operations) results.push_back(perform(reader, operation));
  EXPECT_EQ(results, c.results);
}

const ReadCase kReadCases[] = {
    {"TwoLinesLastWithoutEnd", "abc\r\ndef", "ELELE", {"more", "abc", "more", "def", "end"}},
    {"Byte26EndsTheData",
     "ab\r\ncd\x1a"
     "ef\r\n",
     "LLEL",
     {"ab", "cd", "end", "past"}},
    {"Byte26AtALineStart", "ab\r\n\x1a", "LEI", {"ab", "end", "past"}},
    {"LineFeedsAloneStayInOneLine", "a\nb\nc\n", "LE", {"a\nb\nc\n", "end"}},
    {"CarriageReturnAfterALoneLineFeedIsText", "a\n\rb\r\nc", "LL", {"a\n\rb", "c"}},
    {"LineFeedAfterTheEndingCrIsTaken", "a\r\n\nb\r\n", "LL", {"a", "\nb"}},
    {"CrAloneEndsALine", "a\rb\r\r\n", "LLLE", {"a", "b", "", "end"}},
    {"ZeroBytesDropped", std::string("a\0b\0\r\n\0\0", 8), "LLE", {"ab", "", "end"}},
    {"EmptyLine", "\r\nx", "LL", {"", "x"}},
    {"EmptyFile", "", "ELI", {"end", "past", "past"}},
    {"ItemBlanksAroundAndLineEndTaken", " 5 \r\n", "IE", {"5", "end"}},
    {"ItemsSplitAtCommas", "a , b,c\r\nd", "IIII", {"a", "b", "c", "d"}},
    {"EmptyItemsBetweenCommas", ",,x", "III", {"", "", "x"}},
    {"QuotedItemKeepsCommasAndLineEnds", " \"a,b\r\nc\" ,next", "II", {"a,b\r\nc", "next"}},
    {"UnclosedQuoteRunsToTheEnd", "\"ab\r\n", "IE", {"ab\r\n", "end"}},
    {"ByteAfterAQuotedItemStays", "\"ab\"cd\r\n", "II", {"ab", "cd"}},
    {"ItemLineFeedsSkipped", "a\nb\n\rc\rd", "II", {"abc", "d"}},
    {"ItemLeadingTabsAndLineFeedsGoTrailingTabsStay", "\t\n x\t \r\n", "I", {"x\t"}},
    {"ItemBlanksOnlyThenEnd", "   ", "I", {"past"}},
    {"ItemStopsAtByte26",
     "12\x1a"
     "34",
     "IEI",
     {"12", "end", "past"}},
    {"ItemThenLineReadsTheRest", "a,b c\r\n", "IL", {"a", "b c"}},
};

INSTANTIATE_TEST_SUITE_P(Files, ReadRuleTest,
                         ::testing::Combine(::testing::ValuesIn(kReadCases),
                                            ::testing::Values(1u, 4096u)),
                         [](const ::testing::TestParamInfo<ReadRuleTest::ParamType>& param) {
                           return std::string(std::get<0>(param.param).name) + "_Chunk" +
                                  std::to_string(std::get<1>(param.param));
                         });

// A line is scanned many bytes at a time, so each byte the rules look at, and each control or
// high byte they do not, must come out the same wherever it stands: at every place within and
// across the scanned blocks, and against the edge of a buffer filled a few bytes at a time. (At
// the very start of the data the table above has them.)
struct ByteCase {
  const char* name;
  char byte;
  std::string rest;    // the first line after the text before the byte
  std::string second;  // the next read
};

// Octal escapes, so that the 'b' after a byte is not read as more of its hex digits.
const ByteCase kByteCases[] = {
    {"CarriageReturn", '\r', "", "b"},
    {"LineFeed", '\n', "\nb", "z"},
    {"Zero", '\0', "b", "z"},
    {"EndOfData", '\032', "", "past"},
    {"Tab", '\t', "\tb", "z"},
    {"Escape", '\033', "\033b", "z"},
    {"Control31", '\037', "\037b", "z"},
    {"Blank", ' ', " b", "z"},
    {"High128", '\200', "\200b", "z"},
    {"High255", '\377', "\377b", "z"},
};

TEST(TextReaderTest, EveryByteIsReadByItsRuleWhereverItStands) {
  for (const ByteCase& c : kByteCases) {
    for (std::size_t offset = 1; offset <= 50; ++offset) {
      for (std::size_t chunk : {1u, 7u, 4096u}) {
        const std::string before(offset, 'a');
        MemoryStream stream(before + c.byte + "b\r\nz", chunk);
        TextReader reader(stream);
        const std::vector<std::string> results = {perform(reader, 'L'), perform(reader, 'L')};
        EXPECT_EQ(results, (std::vector<std::string>{before + c.rest, c.second}))
            << c.name << " after " << offset << " bytes, chunk " << chunk;
      }
    }
  }
}

TEST(TextReaderTest, ALineReadIntoAStringReplacesItsTextAndKeepsItsStorage) {
  MemoryStream stream(std::string(300, 'x') + "\r\nshort\r\n", 4096);
  TextReader reader(stream);
  std::string line = "stale";
  reader.readLine(line, "here");
  EXPECT_EQ(line, std::string(300, 'x'));
  const std::size_t capacity = line.capacity();
  reader.readLine(line, "here");
  EXPECT_EQ(line, "short");
  EXPECT_EQ(line.capacity(), capacity);
  EXPECT_THROW(reader.readLine(line, "here"), StepFailure);
  EXPECT_EQ(line, "");
}

// The reading rules applied one byte at a time to a whole file in memory, written from the rules
// and not from the reader: what the buffered, block-scanning reader gives must agree with it.
class ReferenceReader {
 public:
  explicit ReferenceReader(const std::string& bytes) : data_(bytes.substr(0, bytes.find('\x1a'))) {}

  bool atEnd() const { return position_ >= data_.size(); }

  std::optional<std::string> line() {
    if (atEnd()) return std::nullopt;
    std::string line;
    bool afterLineFeed = false;
    while (!atEnd()) {
      const char byte = data_[position_++];
      if (byte == '\0') continue;
      if (byte == '\r' && !afterLineFeed) {
        if (next() == '\n') ++position_;
        return line;
      }
      line += byte;
      afterLineFeed = byte == '\n';
    }
    return line;
  }

  std::optional<std::string> item() {
    while (next() == ' ') ++position_;
    if (atEnd()) return std::nullopt;
    std::string item;
    if (next() == '"') {
      ++position_;
      while (!atEnd() && next() != '"') item += data_[position_++];
      if (next() == '"') ++position_;
    } else {
      bool afterLineFeed = false;
      while (!atEnd() && next() != ',' && !(next() == '\r' && !afterLineFeed)) {
        const char byte = data_[position_++];
        afterLineFeed = byte == '\n';
        if (byte != '\n' && byte != '\r') item += byte;
      }
      item.erase(0, item.find_first_not_of(" \t"));
      item.erase(item.find_last_not_of(' ') + 1);
    }
    while (next() == ' ') ++position_;
    if (next() == ',') {
      ++position_;
    } else if (next() == '\r') {
      ++position_;
      if (next() == '\n') ++position_;
    }
    return item;
  }

 private:
  // The next byte, or a byte that no rule looks at when nothing is left.
  char next() const { return atEnd() ? 'x' : data_[position_]; }

  std::string data_;
  std::size_t position_ = 0;
};

// Random files made mostly of the bytes the rules look at, with runs of plain text long enough for
// the block scan, handed out in random chunks; every file up to twice the reader's buffer, so
// that its refills land anywhere.
TEST(TextReaderTest, AgreesWithAByteByByteReadingOfRandomFiles) {
  const std::string special("\r\n\0\x1a \t\",\x1f\x80\xff", 11);
  std::mt19937 random(20240611);
  for (int round = 0; round < 400; ++round) {
    const std::size_t size = round % 40 == 0 ? 140000 : random() % 600;
    std::string bytes;
    while (bytes.size() < size) {
      if (random() % 3 == 0) {
        bytes += special[random() % special.size()];
      } else {
        bytes.append(random() % 40, static_cast<char>('a' + random() % 3));
      }
    }
    // A byte 26 only now and then, or most files would end after a few bytes.
    if (round % 4 != 0) std::replace(bytes.begin(), bytes.end(), '\x1a', '\x1b');
    const std::size_t chunks[] = {1, 2, 3, 15, 16, 17, 100, 65536, 1u << 20};
    const std::size_t chunk = chunks[random() % std::size(chunks)];

    MemoryStream stream(bytes, chunk);
    TextReader reader(stream);
    ReferenceReader reference(bytes);
    for (int step = 0; step <= static_cast<int>(size) + 1; ++step) {
      const char operation = "LIE"[random() % 3];
      std::string expected;
      if (operation == 'E') {
        expected = reference.atEnd() ? "end" : "more";
      } else {
        expected = (operation == 'L' ? reference.line() : reference.item()).value_or("past");
      }
      ASSERT_EQ(perform(reader, operation), expected)
          << "round " << round << ", step " << step << ", operation " << operation << ", chunk "
          << chunk;
      if (expected == "past") break;
    }
  }
}

// The lines whose key matches, read by the plain path: every line whole, then its key tested.
std::vector<std::string> plainLinesWithKey(const std::string& bytes, std::size_t chunk,
                                           const LineKey& key) {
  MemoryStream stream(bytes, chunk);
  TextReader reader(stream);
  std::vector<std::string> lines;
  while (!reader.atEnd("here")) {
    std::string line = reader.readLine("here");
    if (keyMatches(line, key)) lines.push_back(line);
  }
  return lines;
}

// Day-line-like files, where most lines are for another date and the fast path passes them over
// in the buffer, with the bytes the rules look at strewn in: lone CRs and LFs, LF CR, bytes 0 in
// the key's place, now and then a byte 26. Both ways of passing lines over must give what the
// plain path gives, whatever the chunks and the key.
TEST(TextReaderTest, PassingOverLinesForAnotherKeyAgreesWithReadingEveryLine) {
  const std::string keys[] = {"0305", "03", "03051", ""};
  const std::string lineEnds[] = {"\r\n", "\r\n", "\r\n", "\r", "\n", "\n\r", "\r\r\n", ""};
  const std::string strewn("\r\n\0\x1a\t", 5);
  std::mt19937 random(20261231);
  for (int round = 0; round < 300; ++round) {
    const std::size_t size = round % 30 == 0 ? 150000 : random() % 2000;
    std::string bytes;
    while (bytes.size() < size) {
      bytes += "SB"[random() % 2];
      bytes += random() % 3 == 0 ? "0305" : (random() % 2 == 0 ? "0306" : "03");
      bytes.append(random() % 70, static_cast<char>('a' + random() % 3));
      if (random() % 8 == 0) bytes.insert(random() % bytes.size(), 1, strewn[random() % 4]);
      bytes += lineEnds[random() % std::size(lineEnds)];
    }
    if (round % 5 == 0) bytes.insert(random() % bytes.size(), 1, strewn[3]);
    const std::size_t chunks[] = {1, 7, 63, 64, 65, 200, 65536, 1u << 20};
    const std::size_t chunk = chunks[random() % std::size(chunks)];
    const std::string& value = keys[random() % std::size(keys)];
    const LineKey key{1, 4, value};
    const std::vector<std::string> expected = plainLinesWithKey(bytes, chunk, key);

    MemoryStream fastStream(bytes, chunk);
    TextReader fast(fastStream);
    std::vector<std::string> found;
    std::string line = "stale";
    while (fast.nextLineWithKey(line, key, "here")) found.push_back(line);
    EXPECT_EQ(line, "");
    EXPECT_TRUE(fast.atEnd("here"));
    ASSERT_EQ(found, expected) << "round " << round << ", chunk " << chunk << ", key " << value;

    MemoryStream oneByOneStream(bytes, chunk);
    TextReader oneByOne(oneByOneStream);
    found.clear();
    while (!oneByOne.atEnd("here")) {
      if (oneByOne.readLineWithKey(line, key, "here")) found.push_back(line);
    }
    ASSERT_EQ(found, expected) << "round " << round << ", chunk " << chunk << ", key " << value;
  }
}

TEST(TextReaderTest, AnItemIsCutAtItsLimitAndTheRestLeftUnread) {
  MemoryStream stream("  123456789,next\r\n", 4);
  TextReader reader(stream);
  EXPECT_EQ(reader.readItem("here", 4), "1234");
  EXPECT_EQ(reader.readItem("here"), "56789");
  EXPECT_EQ(reader.readItem("here", 100), "next");
}

// A file of `size` bytes of 'x' and a final CR LF, made up as it is read: the reader, not the
// test, would be the one to hold it. It tells `sizeTold` as its size at the opening: the real one
// unless a test says otherwise, as a file that changed since would.
class LongLineStream final : public ReadStream {
 public:
  explicit LongLineStream(std::size_t size) : LongLineStream(size, size + 2) {}
  LongLineStream(std::size_t size, std::size_t sizeTold) : size_(size), sizeTold_(sizeTold) {}
  HostStatus read(char* buffer, std::size_t capacity, std::size_t& got) override {
    const std::size_t total = size_ + 2;
    got = std::min(capacity, total - offset_);
    for (std::size_t i = 0; i < got; ++i) {
      const std::size_t at = offset_ + i;
      buffer[i] = at < size_ ? 'x' : (at == size_ ? '\r' : '\n');
    }
    offset_ += got;
    return 0;
  }
  std::size_t bytesLeft() const override { return sizeTold_ - std::min(sizeTold_, offset_); }

 private:
  std::size_t size_;
  std::size_t sizeTold_;
  std::size_t offset_ = 0;
};

// The line is held once: given room for the rest of the file, it never grows by doubling into
// storage far beyond its size, and room it did not take is given back. Told too little, as of a
// file that grew, or too much, it is still read whole.
TEST(TextReaderTest, AHundredMegabyteLineIsReadWholeAndHeldOnce) {
  constexpr std::size_t kSize = 100u * 1024 * 1024;
  for (std::size_t sizeTold : {kSize + 2, kSize / 3, std::size_t{0}, kSize * 3}) {
    SCOPED_TRACE(sizeTold);
    LongLineStream stream(kSize, sizeTold);
    TextReader reader(stream);
    std::string line;
    reader.readLine(line, "here");
    EXPECT_EQ(line.size(), kSize);
    EXPECT_EQ(line.find_first_not_of('x'), std::string::npos);
    EXPECT_TRUE(reader.atEnd("here"));
    if (sizeTold == kSize + 2) {
      EXPECT_LE(line.capacity(), kSize + 2) << "held twice over";
    }
    if (sizeTold == kSize * 3) {
      EXPECT_LE(line.capacity(), 2 * kSize) << "kept the room the line did not take";
    }
  }
  // A line for the key asked for is held once as well.
  LongLineStream stream(kSize);
  TextReader reader(stream);
  std::string line;
  ASSERT_TRUE(reader.nextLineWithKey(line, LineKey{1, 4, "xxxx"}, "here"));
  EXPECT_EQ(line.size(), kSize);
  EXPECT_LE(line.capacity(), kSize + 2) << "held twice over";
}

TEST(TextReaderTest, AHundredMegabyteLineForAnotherKeyIsPassedOverWithoutBeingKept) {
  constexpr std::size_t kSize = 100u * 1024 * 1024;
  LongLineStream stream(kSize);
  TextReader reader(stream);
  std::string line;
  EXPECT_FALSE(reader.nextLineWithKey(line, LineKey{1, 4, "0305"}, "here"));
  EXPECT_LT(line.capacity(), 1024u) << "the line was kept";
  EXPECT_TRUE(reader.atEnd("here"));
}

class FailingStream final : public ReadStream {
 public:
  HostStatus read(char*, std::size_t, std::size_t& got) override {
    got = 0;
    return EIO;
  }
  std::size_t bytesLeft() const override { return 0; }
};

TEST(TextReaderTest, AFailingReadIsADeviceError) {
  FailingStream stream;
  TextReader reader(stream);
  try {
    reader.readLine("readTextLine x.dat");
    FAIL() << "no failure";
  } catch (const StepFailure& error) {
    EXPECT_EQ(error.kind(), FailureKind::kDeviceIoError);
    EXPECT_EQ(error.location(), "readTextLine x.dat");
  }
}

}  // namespace
}  // namespace tavrin
