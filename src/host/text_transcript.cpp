#include "host/text_transcript.h"

#include <algorithm>
#include <cstring>

#include "host/code_page_437.h"

namespace tavrin {
namespace {

bool isBlank(const ScreenCell& cell) { return cell.code == ' ' || cell.code == 0; }

// Whether the cells from `from` up to `end` are all one cell, told by one comparison of bytes.
bool repeatsOneCell(const ScreenCell* from, const ScreenCell* end) {
  return end - from <= 1 ||
         std::memcmp(from, from + 1,
                     static_cast<std::size_t>(end - from - 1) * sizeof(ScreenCell)) == 0;
}

// The first of `units` runs of `unit` cells from which the cells to the end are all one cell
// (`units` when not even the last run is). A clear leaves the screen one blank cell, and text
// fills it from the top and each row from the left, so the end of a screen or of a row is mostly
// such a tail. Every flush and every clear asks for it, so it grows from the end by blocks of
// twice the length each time, each compared at once with as much of the tail already found
// below it, and the block that differs is then halved the same way: each cell is compared about
// once, in a few comparisons.
int repeatedTailStart(const ScreenCell* cells, int units, int unit) {
  const ScreenCell* end = cells + static_cast<std::ptrdiff_t>(units) * unit;
  if (!repeatsOneCell(end - unit, end)) return units;
  const std::size_t runBytes = static_cast<std::size_t>(unit) * sizeof(ScreenCell);
  const auto* bytes = reinterpret_cast<const unsigned char*>(cells);
  int start = units - 1;  // the runs from here to the end are one cell, a tail never shorter
  int low = 0;            // than the block before it; the tail starts at or after `low`
  for (int block = 1; start > 0; block *= 2) {
    const int from = std::max(0, start - block);
    const std::size_t length = static_cast<std::size_t>(start - from) * runBytes;
    if (std::memcmp(bytes + from * runBytes, bytes + start * runBytes, length) != 0) {
      low = from + 1;
      break;
    }
    start = from;
  }
  while (low < start) {
    const int middle = low + (start - low) / 2;
    const std::size_t length = static_cast<std::size_t>(start - middle) * runBytes;
    if (std::memcmp(bytes + middle * runBytes, bytes + start * runBytes, length) == 0) {
      start = middle;
    } else {
      low = middle + 1;
    }
  }
  return start;
}

// The last column of a row that holds text; 0 for a blank row. A row of one repeated cell, as a
// clear leaves it, is told by one comparison.
int lastTextColumn(const ScreenImage& image, int row) {
  const ScreenCell* cells = image.cells.data() + (row - 1) * kScreenColumns;
  if (!isBlank(cells[kScreenColumns - 1])) return kScreenColumns;
  if (repeatsOneCell(cells, cells + kScreenColumns)) return 0;
  // Blanks of another colour or code before the repeated ones are still blank.
  int last = repeatedTailStart(cells, kScreenColumns, 1);
  while (last >= 1 && isBlank(cells[last - 1])) --last;
  return last;
}

// The first of the rows from `from` on that are, down to the end of the screen, all one blank
// cell, as a clear left them; kScreenRows + 1 when there are none.
int blankTailRow(const ScreenImage& image, int from) {
  if (from > kScreenRows || !isBlank(image.cells.back())) return kScreenRows + 1;
  return from + repeatedTailStart(&image.at(from, 1), kScreenRows - from + 1, kScreenColumns);
}

}  // namespace

std::string TextTranscript::scrolling(const ScreenImage& image) {
  std::string out;
  takeRow(image, 1, out);
  std::copy(written_.begin() + 2, written_.begin() + kWindowBottom + 1, written_.begin() + 1);
  written_[kWindowBottom] = false;
  return out;
}

// A clear and a flush look at the rows from the first one not yet written on: those above it are
// written, and nothing on them changes what either writes.
std::string TextTranscript::clearing(const ScreenImage& image) {
  std::string out;
  const int first = firstRowNotWritten();
  const int blankTail = blankTailRow(image, first);
  for (int row = first; row < blankTail; ++row) takeRow(image, row, out);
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
  const int first = firstRowNotWritten();
  int lastRow = blankTailRow(image, first) - 1;
  int lastColumn = 0;
  while (lastRow >= first && (lastColumn = lastTextColumn(image, lastRow)) == 0) --lastRow;
  std::string out;
  if (lastRow < first) return out;
  for (int row = first; row < lastRow; ++row) takeRow(image, row, out);
  if (!written_[lastRow]) writeRow(image, lastRow, lastColumn, out);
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

int TextTranscript::firstRowNotWritten() const {
  return static_cast<int>(std::find(written_.begin() + 1, written_.end(), false) -
                          written_.begin());
}

void TextTranscript::takeRow(const ScreenImage& image, int row, std::string& out) {
  if (!written_[row]) writeRow(image, row, lastTextColumn(image, row), out);
}

void TextTranscript::writeRow(const ScreenImage& image, int row, int lastColumn, std::string& out) {
  written_[row] = true;
  if (lastColumn == 0) {
    blankPending_ = wroteText_;
    return;
  }
  if (blankPending_) out += '\n';
  blankPending_ = false;
  wroteText_ = true;
  for (int column = 1; column <= lastColumn; ++column)
    out += (*glyphs_)[image.at(row, column).code].text();
  out += '\n';
}

}  // namespace tavrin
