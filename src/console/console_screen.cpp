#include "console/console_screen.h"

#include <algorithm>
#include <optional>
#include <string>

#include "base/number_text.h"
#include "base/run_failure.h"

namespace tavrin {
namespace {

constexpr int kPendingWrap = kScreenColumns + 1;
constexpr int kTabWidth = 8;

constexpr unsigned char kBell = 7;
constexpr unsigned char kTab = 9;
constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kHome = 11;
constexpr unsigned char kFormFeed = 12;
constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kCursorRight = 28;
constexpr unsigned char kCursorLeft = 29;
constexpr unsigned char kCursorUp = 30;
constexpr unsigned char kCursorDown = 31;

}  // namespace

ConsoleScreen::ConsoleScreen(Terminal& terminal) : terminal_(terminal) {}

void ConsoleScreen::setColors(int foreground, int background) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
    throw StepFailure(FailureKind::kIllegalFunctionCall, "setColors");
  }
  // There is no blinking: 16 to 31 show as 0 to 15, and only 8 backgrounds exist.
  foreground_ = foreground % 16;
  background_ = background % 8;
}

void ConsoleScreen::clearScreen() {
  terminal_.beforeScreenChange(image_, ScreenChange::kClear);
  std::fill(image_.cells.begin(), image_.cells.end(), blankCell());
  image_.cursorRow = 1;
  image_.cursorColumn = 1;
}

void ConsoleScreen::moveCursor(int row, int column) {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) {
    throw StepFailure(FailureKind::kIllegalFunctionCall, "moveCursor");
  }
  image_.cursorRow = row;
  image_.cursorColumn = column;
}

void ConsoleScreen::writeText(std::string_view text, Ending ending) { writeItem(text, ending); }

void ConsoleScreen::writeNumber(float value, Ending ending) {
  writeItem(numberText(value) + ' ', ending);
}

void ConsoleScreen::tabTo(int column) {
  const int target = column < 1 ? 1 : ((column - 1) % kScreenColumns) + 1;
  if (image_.cursorColumn > target) {
    lineEnd();
  }
  while (image_.cursorColumn < target) putGlyph(' ');
}

void ConsoleScreen::endLine() { lineEnd(); }

void ConsoleScreen::beep() { terminal_.beep(); }

std::optional<Key> ConsoleScreen::pollKey() { return terminal_.pollKey(); }

void ConsoleScreen::waitForKey() {
  presentImage(CursorShape::kHidden, PresentReason::kKeyWait);
  // The terminal blocks until a key comes; an ended input ends the wait at once instead of hanging.
  terminal_.waitAnyKey();
}

void ConsoleScreen::pressAnyKey() {
  endLine();
  moveCursor(23, 30);
  // Where no key can be pressed the wait passes at once, and a prompt would only be noise in
  // the text; the cursor ends where the prompt would have left it.
  if (terminal_.waitsForKeys()) {
    writeText("Press any key...", Ending::kLineEnd);
  } else {
    lineEnd();
  }
  waitForKey();
}

void ConsoleScreen::finish() { presentImage(CursorShape::kUnderline, PresentReason::kEnd); }

void ConsoleScreen::present() { presentImage(CursorShape::kHidden, PresentReason::kKeyWait); }

void ConsoleScreen::putCode(unsigned char code) {
  ScreenImage& s = image_;
  switch (code) {
    case kBell:
      terminal_.beep();
      return;
    case kTab:
      do {
        putGlyph(' ');
      } while ((s.cursorColumn - 1) % kTabWidth != 0);
      return;
    case kLineFeed:
    case kCarriageReturn:
      lineEnd();
      return;
    case kHome:
      s.cursorRow = 1;
      s.cursorColumn = 1;
      return;
    case kFormFeed:
      terminal_.beforeScreenChange(image_, ScreenChange::kClear);
      std::fill_n(s.cells.begin(), kWindowBottom * kScreenColumns, blankCell());
      s.cursorRow = 1;
      s.cursorColumn = 1;
      return;
    // A pending wrap is shown at column 80, so the left and right moves start from there.
    case kCursorRight:
      if (s.cursorColumn < kScreenColumns) {
        ++s.cursorColumn;
      } else if (s.cursorRow < kWindowBottom) {
        ++s.cursorRow;
        s.cursorColumn = 1;
      }
      return;
    case kCursorLeft:
      if (s.cursorColumn > 1) {
        s.cursorColumn = std::min(s.cursorColumn, kScreenColumns) - 1;
      } else if (s.cursorRow > 1 && s.cursorRow < kScreenRows) {
        --s.cursorRow;
        s.cursorColumn = kScreenColumns;
      }
      return;
    case kCursorUp:
      if (s.cursorRow > 1 && s.cursorRow < kScreenRows) --s.cursorRow;
      return;
    case kCursorDown:
      if (s.cursorRow < kWindowBottom) ++s.cursorRow;
      return;
    default:
      putGlyph(code);
  }
}

bool ConsoleScreen::putGlyph(unsigned char code) {
  const bool scrolled = image_.cursorColumn == kPendingWrap && lineEnd();
  image_.at(image_.cursorRow, image_.cursorColumn) = glyphCell(code);
  ++image_.cursorColumn;
  return scrolled;
}

bool ConsoleScreen::lineEnd() {
  image_.cursorColumn = 1;
  if (image_.cursorRow == kScreenRows) image_.cursorRow = kWindowBottom;
  if (image_.cursorRow == kWindowBottom) {
    scrollWindow();
    return true;
  }
  ++image_.cursorRow;
  return false;
}

void ConsoleScreen::scrollWindow() {
  terminal_.beforeScreenChange(image_, ScreenChange::kScroll);
  const auto row2 = image_.cells.begin() + kScreenColumns;
  const auto row24 = image_.cells.begin() + (kWindowBottom - 1) * kScreenColumns;
  std::copy(row2, row24 + kScreenColumns, image_.cells.begin());
  std::fill_n(row24, kScreenColumns, blankCell());
}

void ConsoleScreen::writeItem(std::string_view item, Ending ending) {
  const int length = static_cast<int>(item.size());
  if (image_.cursorColumn != 1 && length > kPendingWrap - image_.cursorColumn) lineEnd();
  for (char c : item) putCode(static_cast<unsigned char>(c));
  if (ending == Ending::kLineEnd) lineEnd();
}

bool ConsoleScreen::echoGlyph(unsigned char code) { return putGlyph(code); }

void ConsoleScreen::redrawGlyph(int row, int column, unsigned char code) {
  image_.at(row, column) = glyphCell(code);
}

void ConsoleScreen::resumeEchoAt(int row, int column) {
  image_.cursorRow = row;
  image_.cursorColumn = column;
}

std::optional<Key> ConsoleScreen::waitEditKey(CursorShape shape) {
  presentImage(shape, PresentReason::kLineEdit);
  return terminal_.waitKey();
}

void ConsoleScreen::presentImage(CursorShape shape, PresentReason reason) {
  image_.cursorShape = shape;
  terminal_.present(image_, reason);
  image_.cursorShape = CursorShape::kHidden;
}

}  // namespace tavrin
