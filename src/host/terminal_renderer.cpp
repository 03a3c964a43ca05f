#include "host/terminal_renderer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "host/code_page_437.h"

namespace tavrin {
namespace {

// Escape sequences, ECMA-48 and the DEC private modes every current terminal speaks.
constexpr std::string_view kCsi = "\x1b[";
constexpr std::string_view kHideCursor = "\x1b[?25l";         // DECTCEM off
constexpr std::string_view kShowCursor = "\x1b[?25h";         // DECTCEM on
constexpr std::string_view kWrapOn = "\x1b[?7h";              // DECAWM on
constexpr std::string_view kResetColours = "\x1b[0m";         // SGR 0
constexpr std::string_view kCursorHome = "\x1b[H";            // CUP 1;1
constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";    // CUP home, ED 2
constexpr std::string_view kUnderlineCursor = "\x1b[4 q";     // DECSCUSR steady underline
constexpr std::string_view kBlockCursor = "\x1b[2 q";         // DECSCUSR steady block
constexpr std::string_view kTerminalsOwnCursor = "\x1b[0 q";  // DECSCUSR the user's default
constexpr std::string_view kBracketedPasteOn = "\x1b[?2004h";
constexpr std::string_view kBracketedPasteOff = "\x1b[?2004l";

// The SGR colour offset of each grid colour 0 to 7 (the orders differ: grid 1 is blue, SGR 1 is
// red). Grid colours 8 to 15 take the same offsets among the bright colours.
constexpr std::array<int, 8> kSgrOffset = {0, 4, 2, 6, 1, 5, 3, 7};

// A colour no grid cell has: the terminal's default after a clear.
constexpr unsigned char kDefaultColour = 255;

// What a cleared terminal shows. Made once: filling the grid cell by cell at every first frame
// and resize cost more than drawing it.
const ScreenImage& clearedTerminal() {
  static const ScreenImage kCleared = [] {
    ScreenImage image;
    image.cells.fill(ScreenCell{' ', kDefaultColour, kDefaultColour});
    return image;
  }();
  return kCleared;
}

bool isBlank(unsigned char code) { return code == ' ' || code == 0; }

// A cell's two colours as one number, for telling at once whether they are the pen's.
int penOf(const ScreenCell& cell) { return cell.foreground | cell.background << 8; }

// Whether a terminal cell showing `shown` already shows `wanted`: the same glyph (both blanks
// look alike) and, when colours are sent, the same colours.
bool showsAs(const ScreenCell& wanted, const ScreenCell& shown, bool colour) {
  return (wanted.code == shown.code || (isBlank(wanted.code) && isBlank(shown.code))) &&
         (!colour ||
          (wanted.foreground == shown.foreground && wanted.background == shown.background));
}

// Writes a whole number in decimal. Every number a frame holds is a row, a column, a count of
// them or a colour, and their digits are written in place rather than through a string made for
// each.
template <typename Out>
void appendNumber(int value, Out& out) {
  if (value < 0 || value > 999) {
    out += std::to_string(value);
    return;
  }
  if (value >= 100) out += static_cast<char>('0' + value / 100);
  if (value >= 10) out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

// CUP, the absolute cursor move.
void appendCursorPosition(int row, int column, std::string& out) {
  out += kCsi;
  appendNumber(row, out);
  out += ';';
  appendNumber(column, out);
  out += 'H';
}

}  // namespace

// The bytes of a run of cells drawn one after another, put together in place and appended to the
// frame at once: what a first frame is made of, cell after cell.
class TerminalRenderer::RunBytes {
 public:
  RunBytes& operator+=(char byte) {
    bytes_[size_++] = byte;
    return *this;
  }
  RunBytes& operator+=(std::string_view text) {
    for (char byte : text) bytes_[size_++] = byte;
    return *this;
  }
  // A glyph's four bytes are copied whole and only its own counted.
  RunBytes& operator+=(const GlyphBytes& glyph) {
    std::memcpy(bytes_.data() + size_, glyph.bytes.data(), sizeof glyph.bytes);
    size_ += glyph.size;
    return *this;
  }
  std::string_view text() const { return {bytes_.data(), size_}; }

 private:
  // An SGR with both colours ("ESC[97;47m") and a glyph's four bytes for each cell of a row.
  static constexpr std::size_t kMostBytesPerCell = 8 + sizeof(GlyphBytes::bytes);
  std::array<char, kScreenColumns * kMostBytesPerCell> bytes_;
  std::size_t size_ = 0;
};

TerminalRenderer::TerminalRenderer(TerminalOptions options, int rows, int columns)
    : options_(options),
      glyphs_(&glyphTable(options.utf8)),
      rows_(std::max(rows, 1)),
      columns_(std::max(columns, 1)) {}

void TerminalRenderer::repaintAll() {
  repaintAll_ = true;
  forgetPen();
  cursorRow_ = cursorColumn_ = 0;
}

void TerminalRenderer::resize(int rows, int columns) {
  rows_ = std::max(rows, 1);
  columns_ = std::max(columns, 1);
  shown_.reset();
}

int TerminalRenderer::visibleRows() const { return std::min(rows_, kScreenRows); }
int TerminalRenderer::visibleColumns() const { return std::min(columns_, kScreenColumns); }

int TerminalRenderer::windowTop(int cursorRow) const {
  return std::max(0, std::clamp(cursorRow, 1, kScreenRows) - visibleRows());
}

int TerminalRenderer::windowLeft(int cursorColumn) const {
  return std::max(0, std::clamp(cursorColumn, 1, kScreenColumns) - visibleColumns());
}

int TerminalRenderer::cursorRowShown(int cursorRow) const {
  return std::clamp(cursorRow, 1, kScreenRows) - windowTop(cursorRow);
}

int TerminalRenderer::cursorColumnShown(int cursorColumn) const {
  return std::clamp(cursorColumn, 1, kScreenColumns) - windowLeft(cursorColumn);
}

void TerminalRenderer::moveTo(int row, int column, std::string& out) {
  if (row == cursorRow_ && column == cursorColumn_) return;
  if (row == cursorRow_ && cursorColumn_ != 0 && column > cursorColumn_) {
    out += kCsi;
    if (column - cursorColumn_ > 1) appendNumber(column - cursorColumn_, out);
    out += 'C';  // CUF
  } else {
    appendCursorPosition(row, column, out);
  }
  cursorRow_ = row;
  cursorColumn_ = column;
}

void TerminalRenderer::setPen(const ScreenCell& cell, RunBytes& out) {
  if (!options_.colour) return;
  const int pen = penOf(cell);
  if (pen == penCell_) return;
  penCell_ = pen;
  const int foreground = (cell.foreground < 8 ? 30 : 90) + kSgrOffset[cell.foreground % 8];
  const int background = 40 + kSgrOffset[cell.background % 8];
  const bool newForeground = foreground != penForeground_;
  const bool newBackground = background != penBackground_;
  if (!newForeground && !newBackground) return;
  out += kCsi;
  if (newForeground) appendNumber(foreground, out);
  if (newForeground && newBackground) out += ';';
  if (newBackground) appendNumber(background, out);
  out += 'm';  // SGR
  penForeground_ = foreground;
  penBackground_ = background;
}

void TerminalRenderer::forgetPen() { penForeground_ = penBackground_ = penCell_ = -1; }

void TerminalRenderer::drawRow(int row, std::span<const ScreenCell> wantedCells,
                               std::span<ScreenCell> shownCells, bool repaint, std::string& out) {
  // Looked up by pointer: indexing the table by a cell's code needs no bounds check.
  const GlyphBytes* const glyphs = glyphs_->data();
  const bool colour = options_.colour;
  // The row is walked by pointer, the cell wanted and the cell shown side by side.
  const ScreenCell* const rowStart = wantedCells.data();
  const ScreenCell* const rowEnd = rowStart + wantedCells.size();
  const ScreenCell* wanted = rowStart;
  ScreenCell* shown = shownCells.data();
  while (wanted != rowEnd) {
    // The cells that show as they should are passed over; the run of those that do not after
    // them is drawn.
    if (!repaint) {
      const ScreenCell* const alikeStart = wanted;
      ScreenCell* const shownAlikeStart = shown;
      while (wanted != rowEnd && showsAs(*wanted, *shown, colour)) ++wanted, ++shown;
      // A cell that shows as wanted without being equal to it (a blank for a blank, or other
      // colours when none are sent) is now known as the wanted one, so that its row compares
      // equal whole in later frames instead of cell by cell.
      std::copy(alikeStart, wanted, shownAlikeStart);
    }
    if (wanted == rowEnd) break;
    if (cursorVisible_ != false) {
      out += kHideCursor;  // no cursor flickering across the screen while it is drawn
      cursorVisible_ = false;
    }
    moveTo(row, static_cast<int>(wanted - rowStart) + 1, out);
    // The run is drawn as it is found: up to the row's end or the next cell that shows as it
    // should.
    const ScreenCell* const runStart = wanted;
    ScreenCell* const shownRunStart = shown;
    RunBytes run;
    do {
      // Most cells are drawn in the colours of the cell before them.
      if (colour && penOf(*wanted) != penCell_) setPen(*wanted, run);
      run += glyphs[wanted->code];
      ++wanted, ++shown;
    } while (wanted != rowEnd && (repaint || !showsAs(*wanted, *shown, colour)));
    out += run.text();
    std::copy(runStart, wanted, shownRunStart);
    // After the terminal's last column a wrap is pending (or, on some terminals, the cursor has
    // gone on): its place is unknown until the next absolute move.
    const int lastDrawn = static_cast<int>(wanted - rowStart);
    if (lastDrawn == columns_) {
      cursorRow_ = cursorColumn_ = 0;
    } else {
      cursorColumn_ = lastDrawn + 1;
    }
  }
}

std::string_view TerminalRenderer::render(const ScreenImage& image) {
  std::string& out = frame_;
  out.clear();
  const int top = windowTop(image.cursorRow);
  const int left = windowLeft(image.cursorColumn);
  const int rows = visibleRows();
  const int columns = visibleColumns();
  // The window onto the grid moved: every terminal cell now stands for another grid cell.
  bool repaint = (shown_ && (top != shownTop_ || left != shownLeft_)) || repaintAll_;
  if (!shown_) {
    // Every cell is drawn: room for a few bytes of each, so that the frame is not copied as it
    // grows. Later frames reuse the room.
    out.reserve(static_cast<std::size_t>(rows * columns) * 4 + 256);
    out += kResetColours;
    if (!scrolledIn_) {
      // What the terminal showed before the run goes up into its scrollback rather than being
      // erased: line feeds on its bottom row.
      appendCursorPosition(rows_, 1, out);
      out.append(static_cast<std::size_t>(rows_), '\n');
      out += kCursorHome;
      scrolledIn_ = true;
    } else {
      out += kClearScreen;
    }
    // Each paste then arrives marked, and is told from typing.
    out += kBracketedPasteOn;
    shown_ = clearedTerminal();
    forgetPen();
    cursorRow_ = cursorColumn_ = 1;
    // In colour every cell differs from a cleared terminal, whose default colours no grid cell
    // has, so none needs comparing; without colour the blanks are already shown.
    repaint = options_.colour || repaintAll_;
  }
  repaintAll_ = false;
  shownTop_ = top;
  shownLeft_ = left;
  for (int row = 1; row <= rows; ++row) {
    const ScreenCell* wantedRow = &image.at(row + top, 1 + left);
    ScreenCell* shownRow = &shown_->at(row + top, 1 + left);
    // A row exactly as it is shown needs nothing sent; most rows of most frames are.
    if (!repaint && std::memcmp(wantedRow, shownRow, columns * sizeof(ScreenCell)) == 0) continue;
    const auto cells = static_cast<std::size_t>(columns);
    drawRow(row, {wantedRow, cells}, {shownRow, cells}, repaint, out);
  }
  // Every frame leaves the terminal's own colours set, so that a run killed at any moment
  // strands no colour on the shell's next output.
  if (penForeground_ != -1 || penBackground_ != -1) {
    out += kResetColours;
    forgetPen();
  }
  moveTo(cursorRowShown(image.cursorRow), cursorColumnShown(image.cursorColumn), out);
  if (image.cursorShape == CursorShape::kHidden) {
    if (cursorVisible_.value_or(true)) out += kHideCursor;
    cursorVisible_ = false;
  } else {
    if (cursorStyle_ != image.cursorShape) {
      out += image.cursorShape == CursorShape::kBlock ? kBlockCursor : kUnderlineCursor;
      cursorStyle_ = image.cursorShape;
    }
    if (!cursorVisible_.value_or(false)) out += kShowCursor;
    cursorVisible_ = true;
  }
  lastCursor_ = LastCursor{image.cursorRow, image.cursorColumn};
  const ScreenCell* cursorCells = &image.at(std::clamp(image.cursorRow, 1, kScreenRows), 1);
  std::copy(cursorCells, cursorCells + kScreenColumns, lastCursorCells_.begin());
  return out;
}

std::string TerminalRenderer::finish() const {
  std::string out;
  bool needsLineEnd = false;
  if (lastCursor_) {
    const int row = cursorRowShown(lastCursor_->row);
    const int column = cursorColumnShown(lastCursor_->column);
    appendCursorPosition(row, column, out);
    // The shell prompt starts at the cursor: it needs a fresh line unless it would only cover
    // blanks there.
    needsLineEnd = lastCursor_->column > 1;
    const int left = windowLeft(lastCursor_->column);
    for (int c = column; c <= visibleColumns() && !needsLineEnd; ++c) {
      needsLineEnd = !isBlank(lastCursorCells_[static_cast<std::size_t>(c + left - 1)].code);
    }
  }
  out += restoreSequence();
  if (needsLineEnd) out += "\r\n";
  return out;
}

std::string TerminalRenderer::restoreSequence() {
  std::string out;
  out += kResetColours;
  out += kShowCursor;
  out += kTerminalsOwnCursor;
  out += kWrapOn;
  out += kBracketedPasteOff;
  return out;
}

}  // namespace tavrin
