#include "host/text_dump.h"

#include <string>

#include <gtest/gtest.h>

namespace tavrin {
namespace {

void put(ScreenImage& image, int row, int column, const std::string& text) {
  for (char c : text) image.at(row, column++).code = static_cast<unsigned char>(c);
}

TEST(TextDump, RowsWithoutTrailingBlanksOrTrailingEmptyRows) {
  ScreenImage image;
  put(image, 1, 1, "Title   ");
  put(image, 3, 5, "x");
  image.at(3, 6).code = 0;  // shown as a blank, so trailing too
  put(image, 4, 1, "\xC4\xC4");
  image.at(4, 80).code = 27;  // a glyph at the last column, not an escape
  put(image, 25, 1, " ");
  EXPECT_EQ(textDump(image), "Title\n\n    x\n\u2500\u2500" + std::string(77, ' ') + "\u2190\n");
}

TEST(TextDump, BlankScreenIsEmptyAndLastRowCounts) {
  ScreenImage image;
  EXPECT_EQ(textDump(image), "");
  image.at(25, 1).code = 7;
  EXPECT_EQ(textDump(image), std::string(24, '\n') + "\u2022\n");
}

}  // namespace
}  // namespace tavrin
