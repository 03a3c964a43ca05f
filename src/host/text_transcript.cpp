#include "host/text_transcript.h"

#include <algorithm>
#include <cstring>

#include "host/code_page_437.h"

namespace tavrin {
namespace {

bool isBlank(const ScreenCell& cell) { return cell.code == ' ' || cell.code == 0; }

// The last column of a row that holds text; 0 for a blank row. A row of one repeated cell, as a
// clear leaves it, is told by one comparison of its bytes.
int lastTextColumn(const ScreenImage& image, int row) {
  const ScreenCell* cells = image.cells.data() + (row - 1) * kScreenColumns;
  if (std::memcmp(cells, cells + 1, (kScreenColumns - 1) * sizeof(ScreenCell)) == 0) {
    return isBlank(cells[0]) ? 0 : kScreenColumns;
  }
  int last = kScreenColumns;
  while (last >= 1 && isBlank(cells[last - 1])) --last;
  return last;
}

// Whether every cell from the start of `row` to the end of the screen is one and the same
// blank, told by one comparison of bytes; true for no rows at all.
bool uniformBlankFrom(const ScreenImage& image, int row) {
  if (row > kScreenRows) return true;
  const ScreenCell* cells = image.cells.data() + (row - 1) * kScreenColumns;
  const auto count = static_cast<std::size_t>((kScreenRows - row + 1) * kScreenColumns);
  return std::memcmp(cells, cells + 1, (count - 1) * sizeof(ScreenCell)) == 0 && isBlank(cells[0]);
}

// The first of the rows at the end of the screen that are all one blank cell, as a clear left
// them (kScreenRows + 1 for none). Text fills a screen from the top, so most of a screen is
// mostly such a tail. Every flush and every clear finds it first, in a few comparisons whose
// length grows with the tail's (runs of 1, 2, 4, 8 and 16 rows from the bottom, then halving),
// before it looks at the rows above it one by one.
int blankTailRow(const ScreenImage& image) {
  int blank = kScreenRows + 1;  // the tail starts at or above this row
  int span = 1;
  while (blank > 1) {
    const int row = std::max(1, kScreenRows + 1 - span);
    if (!uniformBlankFrom(image, row)) break;
    blank = row;
    span *= 2;
  }
  if (blank == 1) return 1;
  int low = std::max(1, kScreenRows + 1 - span) + 1;  // the tail starts in [low, blank]
  while (low < blank) {
    const int middle = low + (blank - low) / 2;
    if (uniformBlankFrom(image, middle)) {
      blank = middle;
    } else {
      low = middle + 1;
    }
  }
  return blank;
}

}  // namespace

std::string TextTranscript::scrolling(const ScreenImage& image) {
  std::string out;
  takeRow(image, 1, out);
  std::copy(written_.begin() + 2, written_.begin() + kWindowBottom + 1, written_.begin() + 1);
  written_[kWindowBottom] = false;
  return out;
}

std::string TextTranscript::clearing(const ScreenImage& image) {
  std::string out;
  const int blankTail = blankTailRow(image);
  for (int row = 1; row < blankTail; ++row) takeRow(image, row, out);
  // The blank rows at the end, taken in turn, would each leave only this.
  if (std::find(written_.begin() + blankTail, written_.end(), false) != written_.end()) {
    blankPending_ = wroteText_;
  }
  written_.fill(false);
  // One screen ends and the next begins: a blank line between them, as between paragraphs.
  if (wroteText_) blankPending_ = true;
  return out;
}

std::string TextTranscript::flush(const ScreenImage& image) {
  int lastRow = blankTailRow(image) - 1;
  while (lastRow >= 1 && lastTextColumn(image, lastRow) == 0) --lastRow;
  std::string out;
  for (int row = 1; row <= lastRow; ++row) takeRow(image, row, out);
  return out;
}

void TextTranscript::markShownToCursor(const ScreenImage& image) {
  const int through = std::clamp(image.cursorRow, 1, kScreenRows);
  for (int row = 1; row <= through; ++row) {
    if (!written_[row] && lastTextColumn(image, row) > 0) {
      wroteText_ = true;
      blankPending_ = false;
    }
    written_[row] = true;
  }
}

void TextTranscript::takeRow(const ScreenImage& image, int row, std::string& out) {
  if (written_[row]) return;
  written_[row] = true;
  const int last = lastTextColumn(image, row);
  if (last == 0) {
    blankPending_ = wroteText_;
    return;
  }
  if (blankPending_) out += '\n';
  blankPending_ = false;
  wroteText_ = true;
  for (int column = 1; column <= last; ++column)
    out += glyphBytes(image.at(row, column).code, utf8_);
  out += '\n';
}

}  // namespace tavrin
