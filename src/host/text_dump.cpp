#include "host/text_dump.h"

#include "host/code_page_437.h"

namespace tavrin {

std::string textDump(const ScreenImage& image) {
  std::string text;
  // Blank rows are held back until a later row has text, so trailing ones never appear.
  int heldBackRows = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    int last = kScreenColumns;
    while (last >= 1 && (image.at(row, last).code == ' ' || image.at(row, last).code == 0)) {
      --last;
    }
    if (last == 0) {
      ++heldBackRows;
      continue;
    }
    text.append(static_cast<std::size_t>(heldBackRows), '\n');
    heldBackRows = 0;
    for (int column = 1; column <= last; ++column) {
      appendUtf8(glyphCodePoint(image.at(row, column).code), text);
    }
    text += '\n';
  }
  return text;
}

}  // namespace tavrin
