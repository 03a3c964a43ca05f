#include "host/terminal_renderer.h"

#include <algorithm>
#include <array>
#include <cstring>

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

void appendNumber(int value, std::string& out) { out += std::to_string(value); }

// CUP, the absolute cursor move.
void appendCursorPosition(int row, int column, std::string& out) {
  out += kCsi;
  appendNumber(row, out);
  out += ';';
  appendNumber(column, out);
  out += 'H';
}

}  // namespace

TerminalRenderer::TerminalRenderer(TerminalOptions options, int rows, int columns)
    : options_(options), rows_(std::max(rows, 1)), columns_(std::max(columns, 1)) {}

void TerminalRenderer::resize(int rows, int columns) {
  rows_ = std::max(rows, 1);
  columns_ = std::max(columns, 1);
  shown_.reset();
}

int TerminalRenderer::visibleRows() const { return std::min(rows_, kScreenRows); }
int TerminalRenderer::visibleColumns() const { return std::min(columns_, kScreenColumns); }

int TerminalRenderer::windowTop(const ScreenImage& image) const {
  return std::max(0, std::clamp(image.cursorRow, 1, kScreenRows) - visibleRows());
}

int TerminalRenderer::windowLeft(const ScreenImage& image) const {
  return std::max(0, std::clamp(image.cursorColumn, 1, kScreenColumns) - visibleColumns());
}

int TerminalRenderer::cursorRowShown(const ScreenImage& image) const {
  return std::clamp(image.cursorRow, 1, kScreenRows) - windowTop(image);
}

int TerminalRenderer::cursorColumnShown(const ScreenImage& image) const {
  return std::clamp(image.cursorColumn, 1, kScreenColumns) - windowLeft(image);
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

void TerminalRenderer::setPen(const ScreenCell& cell, std::string& out) {
  if (!options_.colour) return;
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

std::string TerminalRenderer::render(const ScreenImage& image) {
  std::string out;
  const int top = windowTop(image);
  const int left = windowLeft(image);
  // The window onto the grid moved: every terminal cell now stands for another grid cell.
  bool repaint = shown_ && (top != shownTop_ || left != shownLeft_);
  if (!shown_) {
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
    penForeground_ = penBackground_ = -1;
    cursorRow_ = cursorColumn_ = 1;
    repaint = false;
  }
  shownTop_ = top;
  shownLeft_ = left;
  for (int row = 1; row <= visibleRows(); ++row) {
    // A row exactly as it is shown needs nothing sent; most rows of most frames are.
    if (!repaint && std::memcmp(&image.at(row + top, 1 + left), &shown_->at(row + top, 1 + left),
                                visibleColumns() * sizeof(ScreenCell)) == 0) {
      continue;
    }
    for (int column = 1; column <= visibleColumns(); ++column) {
      const ScreenCell& wanted = image.at(row + top, column + left);
      ScreenCell& shown = shown_->at(row + top, column + left);
      const bool sameGlyph =
          wanted.code == shown.code || (isBlank(wanted.code) && isBlank(shown.code));
      const bool sameColours = !options_.colour || (wanted.foreground == shown.foreground &&
                                                    wanted.background == shown.background);
      if (!repaint && sameGlyph && sameColours) continue;
      if (cursorVisible_.value_or(true)) {
        out += kHideCursor;  // no cursor flickering across the screen while it is drawn
        cursorVisible_ = false;
      }
      moveTo(row, column, out);
      setPen(wanted, out);
      out += glyphBytes(wanted.code, options_.utf8);
      shown = wanted;
      // After the terminal's last column a wrap is pending (or, on some terminals, the cursor
      // has gone on): its place is unknown until the next absolute move.
      if (column == columns_) {
        cursorRow_ = cursorColumn_ = 0;
      } else {
        ++cursorColumn_;
      }
    }
  }
  // Every frame leaves the terminal's own colours set, so that a run killed at any moment
  // strands no colour on the shell's next output.
  if (penForeground_ != -1 || penBackground_ != -1) {
    out += kResetColours;
    penForeground_ = penBackground_ = -1;
  }
  moveTo(cursorRowShown(image), cursorColumnShown(image), out);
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
  last_ = image;
  return out;
}

std::string TerminalRenderer::finish() const {
  std::string out;
  bool needsLineEnd = false;
  if (last_) {
    const int row = cursorRowShown(*last_);
    const int column = cursorColumnShown(*last_);
    appendCursorPosition(row, column, out);
    // The shell prompt starts at the cursor: it needs a fresh line unless it would only cover
    // blanks there.
    needsLineEnd = last_->cursorColumn > 1;
    const int top = windowTop(*last_);
    const int left = windowLeft(*last_);
    for (int c = column; c <= visibleColumns() && !needsLineEnd; ++c) {
      needsLineEnd = !isBlank(last_->at(row + top, c + left).code);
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
