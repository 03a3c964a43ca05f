#include "host/key_decoder.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tavrin {
namespace {

std::string scan(int code) { return std::string{'\0', static_cast<char>(code)}; }

// Feeds the bytes, then takes every key they completed.
std::vector<std::string> decode(KeyDecoder& decoder, std::string_view bytes) {
  for (char byte : bytes) decoder.feed(static_cast<unsigned char>(byte));
  std::vector<std::string> keys;
  while (std::optional<std::string> key = decoder.takeKey()) keys.push_back(*key);
  return keys;
}

struct SequenceCase {
  const char* family;
  std::string bytes;
  std::string key;
};

TEST(KeyDecoder, SequencesOfEachTerminalFamily) {
  const SequenceCase cases[] = {
      {"xterm", "\x1b[A", scan(72)},
      {"xterm", "\x1b[B", scan(80)},
      {"xterm", "\x1b[C", scan(77)},
      {"xterm", "\x1b[D", scan(75)},
      {"xterm", "\x1b[H", scan(71)},
      {"xterm", "\x1b[F", scan(79)},
      {"xterm", "\x1bOA", scan(72)},
      {"xterm", "\x1bOD", scan(75)},
      {"xterm", "\x1bOH", scan(71)},
      {"xterm", "\x1bOF", scan(79)},
      {"xterm", "\x1bOP", scan(59)},
      {"xterm", "\x1bOS", scan(62)},
      {"xterm", "\x1b[1;5C", scan(77)},
      {"xterm", "\x1b[1;2H", scan(71)},
      {"xterm", "\x1b[1;2P", scan(59)},
      {"xterm", "\x1b[3;5~", scan(83)},
      {"xterm", "\x1b[15~", scan(63)},
      {"xterm", "\x1b[Z", scan(15)},
      {"vt220", "\x1b[1~", scan(71)},
      {"vt220", "\x1b[2~", scan(82)},
      {"vt220", "\x1b[3~", scan(83)},
      {"vt220", "\x1b[4~", scan(79)},
      {"vt220", "\x1b[5~", scan(73)},
      {"vt220", "\x1b[6~", scan(81)},
      {"vt220", "\x1b[11~", scan(59)},
      {"vt220", "\x1b[14~", scan(62)},
      {"vt220", "\x1b[17~", scan(64)},
      {"vt220", "\x1b[21~", scan(68)},
      {"vt220", "\x1b[23~", scan(133)},
      {"vt220", "\x1b[24~", scan(134)},
      {"rxvt", "\x1b[7~", scan(71)},
      {"rxvt", "\x1b[8~", scan(79)},
      {"rxvt", "\x1b[7$", scan(71)},
      {"rxvt", "\x1b[3^", scan(83)},
      {"rxvt", "\x1b[12~", scan(60)},
      {"rxvt", "\x1b[2@", scan(82)},
      {"rxvt", "\x1b[a", scan(72)},
      {"rxvt", "\x1bOd", scan(75)},
      {"linux", "\x1b[[A", scan(59)},
      {"linux", "\x1b[[C", scan(61)},
      {"linux", "\x1b[[E", scan(63)},
      {"alt", "\x1bx", scan(45)},
      {"alt", "\x1bQ", scan(16)},
      {"alt",
       "\x1b"
       "0",
       scan(129)},
  };
  for (const SequenceCase& c : cases) {
    KeyDecoder decoder;
    EXPECT_EQ(decode(decoder, c.bytes), std::vector<std::string>{c.key})
        << c.family << " " << ::testing::PrintToString(c.bytes);
    EXPECT_FALSE(decoder.awaitingMore());
  }
}

TEST(KeyDecoder, UnknownSequencesAreSwallowedWhole) {
  const std::string cases[] = {
      "\x1b[99~",  "\x1b[<0;12;5M", "\x1b[?1;2c",
      "\x1b[200~", "\x1b[2J",       "\x1bOx",
      "\x1b[[Z",   "\x1b[1 q",      "\x1b[" + std::string(40, '9') + "~",
      "\x1b,",     "\x1b[25~",
  };
  for (const std::string& bytes : cases) {
    KeyDecoder decoder;
    EXPECT_EQ(decode(decoder, bytes + "k"), std::vector<std::string>{"k"})
        << ::testing::PrintToString(bytes);
  }
}

TEST(KeyDecoder, LoneEscIsToldFromASequenceByTheTimeout) {
  KeyDecoder decoder;
  EXPECT_TRUE(decode(decoder, "\x1b").empty());
  EXPECT_TRUE(decoder.awaitingMore());
  decoder.timeout();
  EXPECT_EQ(decode(decoder, "[A"), (std::vector<std::string>{"\x1b", "[", "A"}));

  // An Esc that is followed by a sequence at once: both keys.
  EXPECT_EQ(decode(decoder, "\x1b\x1b[B"), (std::vector<std::string>{"\x1b", scan(80)}));
  // A sequence cut short by the timeout is dropped, not spilt as characters.
  EXPECT_TRUE(decode(decoder, "\x1b[1;").empty());
  decoder.timeout();
  EXPECT_EQ(decode(decoder, "z"), std::vector<std::string>{"z"});
  // A control byte breaks a sequence off and still counts.
  EXPECT_EQ(decode(decoder, "\x1b[1\r"), std::vector<std::string>{"\r"});
  // Esc before a control key: both arrive.
  EXPECT_EQ(decode(decoder, "\x1b\t"), (std::vector<std::string>{"\x1b", "\t"}));
}

TEST(KeyDecoder, EnterBackspaceAndControlKeys) {
  KeyDecoder decoder;
  EXPECT_EQ(decode(decoder, "\r\n\n\r\x7f\x08\x03\t"),
            (std::vector<std::string>{"\r", "\r", "\r", "\x08", "\x08", "\x03", "\t"}));
  // The CR LF pair spans two reads as well.
  EXPECT_EQ(decode(decoder, "\r"), std::vector<std::string>{"\r"});
  EXPECT_TRUE(decode(decoder, "\n").empty());
}

TEST(KeyDecoder, Utf8BecomesCodePage437OrIsRefused) {
  KeyDecoder decoder;
  // é, ─, ⌂, then byte by byte ß.
  EXPECT_EQ(decode(decoder, "\xC3\xA9\xE2\x94\x80\xE2\x8C\x82\xC3"),
            (std::vector<std::string>{"\x82", "\xC4", "\x7F"}));
  EXPECT_TRUE(decoder.awaitingMore());
  EXPECT_EQ(decode(decoder, "\x9F"), std::vector<std::string>{"\xE1"});
  EXPECT_EQ(decoder.takeRefused(), 0);

  // €, an emoji, a stray continuation byte, an overlong form, a cut-short character.
  EXPECT_EQ(decode(decoder,
                   "\xE2\x82\xAC"
                   "a\xF0\x9F\x98\x80\x80"
                   "b\xC0\xAF\xE0\x80\xAF\xC3"
                   "c"),
            (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(decoder.takeRefused(), 7);
  EXPECT_TRUE(decode(decoder, "\xE2\x94").empty());
  decoder.timeout();
  EXPECT_EQ(decoder.takeRefused(), 1);
  EXPECT_FALSE(decoder.awaitingMore());
}

TEST(KeyDecoder, Utf8GlyphsOfControlCodesAreRefusedNotTakenAsControlKeys) {
  // ☺ (1), ♥ (3, Control-C), ◘ (8, Backspace), ♪ (13, Enter), ← (27, Esc), ▼ (31).
  const std::string_view typed[] = {"\xE2\x98\xBA", "\xE2\x99\xA5", "\xE2\x97\x98",
                                    "\xE2\x99\xAA", "\xE2\x86\x90", "\xE2\x96\xBC"};
  for (std::string_view glyph : typed) {
    KeyDecoder decoder;
    EXPECT_EQ(decode(decoder, std::string(glyph) + "a"), std::vector<std::string>{"a"}) << glyph;
    EXPECT_EQ(decoder.takeRefused(), 1) << glyph;
  }
}

TEST(KeyDecoder, HighBytesAreRefusedOutsideAUtf8Locale) {
  KeyDecoder decoder(KeyDecoder::Source::kTerminal, false);
  EXPECT_EQ(decode(decoder, "\xE9x"), std::vector<std::string>{"x"});
  EXPECT_EQ(decoder.takeRefused(), 1);
}

TEST(KeyDecoder, RawBytesAreKeysAsTheyStand) {
  KeyDecoder decoder(KeyDecoder::Source::kRawBytes);
  EXPECT_EQ(decode(decoder, "B0\n\x1b[A\xC4\x7f\r\n"),
            (std::vector<std::string>{"B", "0", "\r", "\x1b", "[", "A", "\xC4", "\x7f", "\r"}));
  EXPECT_FALSE(decoder.awaitingMore());
}

TEST(KeyDecoder, ClearDropsQueuedKeysAndPartialSequences) {
  KeyDecoder decoder;
  decoder.feed('a');
  decoder.feed(0x1b);
  decoder.feed('[');
  decoder.clear();
  EXPECT_FALSE(decoder.awaitingMore());
  EXPECT_EQ(decode(decoder, "A"), std::vector<std::string>{"A"});
}

}  // namespace
}  // namespace tavrin
