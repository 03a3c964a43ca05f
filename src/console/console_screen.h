#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/terminal.h"

namespace tavrin {

// The 80x25 colour text screen, its cursor and the keyboard, with the exact rules of where text
// lands, wraps and scrolls. Rows and columns count from 1; rows 1 to 24 form the window that
// scrolls, row 25 is never scrolled. The terminal is shown the grid before every key wait.
class ConsoleScreen {
 public:
  // Whether an item is followed by a line end.
  enum class Ending { kNone, kLineEnd };

  explicit ConsoleScreen(Terminal& terminal);

  // Sets the current colours; nothing on the screen changes. A foreground above 31 or a
  // background above 15 throws StepFailure(kIllegalFunctionCall); 16 to 31 take the colour of
  // 0 to 15 (there is no blinking) and 8 to 15 as a background act as 0 to 7.
  void setColors(int foreground, int background);
  // Blanks all 25 rows in the current colours; the cursor goes to row 1, column 1.
  void clearScreen();
  // Moves the cursor; row 1 to 25 and column 1 to 80, otherwise StepFailure(kIllegalFunctionCall).
  void moveCursor(int row, int column);
  // Writes one text item by the item rule (a line end first when it does not fit the rest of a
  // row that is not at column 1), then the ending. The control codes 7, 9 to 13 and 28 to 31
  // beep, tab, end the line, clear or move the cursor instead of being drawn.
  void writeText(std::string_view text, Ending ending = Ending::kNone);
  // Writes the number text of `value` followed by one blank, as one item.
  void writeNumber(float value, Ending ending = Ending::kNone);
  // Writes blanks up to column ((column - 1) mod 80) + 1 of this row, or ends the line and writes
  // blanks up to it on the next row when the cursor is past it.
  void tabTo(int column);
  // A line end alone.
  void endLine();
  // Sounds the beep; nothing is written.
  void beep();

  // The oldest waiting key, or nullopt when none is waiting; returns at once.
  std::optional<Key> pollKey();
  // Waits for any key and discards it; ends at once when the input has ended.
  void waitForKey();
  // Reads one typed line with echo and editing from the cursor, then ends the line. Gives 0 to
  // kLongestTypedLine characters. Control-C writes "*Break*" after the text and throws
  // UntrappedFailure::brokenOff(). When the input ends, the line ends as if Enter were pressed.
  // A paste is typed up to its first line end, which then acts as Enter; what follows that line
  // end, and what cannot be typed, is left out with one beep.
  // Where the terminal reads lines whole, the line is read at once after the screen is shown and
  // then drawn from the cursor; a line over kLongestTypedLine characters ends the run (RunEnded
  // with kFailedEndStatus) with nothing drawn.
  std::string readLine();
  // The shared pause: a blank line, "Press any key..." at row 23, column 30 with a line end,
  // then a key wait. Where the terminal waits for no keys, the prompt is left out (the cursor still
  // goes to row 24, column 1).
  void pressAnyKey();
  // Shows the terminal the final image, with the cursor visible as an underline.
  void finish();
  // Shows the terminal the current image before a pause that is not a key wait.
  void present();

  // What the grid holds now.
  const ScreenImage& image() const { return image_; }
  int cursorRow() const { return image_.cursorRow; }
  int cursorColumn() const { return image_.cursorColumn; }
  int foreground() const { return foreground_; }
  int background() const { return background_; }
  // The terminal the screen is shown on; the closing steps after a failure pause and drop the
  // type-ahead through it.
  Terminal& terminal() const { return terminal_; }

  // What a line being typed needs to echo itself through the same rules as any output.

  // Draws `code` as a glyph at the cursor, first ending the line when a wrap is pending, and
  // moves the cursor on (to column 81 at the end of a row). True when that line end scrolled the
  // window one row, so that the caller can move the cells it remembers with the text.
  bool echoGlyph(unsigned char code);
  // Draws `code` as a glyph in the current colours at a cell; the cursor stays where it is.
  void redrawGlyph(int row, int column, unsigned char code);
  // Puts the cursor back where an echo left it; column 81 is a wrap still pending there.
  void resumeEchoAt(int row, int column);
  // Shows the terminal the image with the visible cursor drawn as `shape` for a line being edited,
  // then waits for a key; nothing when the input has ended.
  std::optional<Key> waitEditKey(CursorShape shape);

 private:
  // The character procedure: a control code acts on the cursor, the screen or the bell; any other
  // code is drawn as a glyph.
  void putCode(unsigned char code);
  // Draws a code as a glyph at the cursor, ending the line first when a wrap is pending; true
  // when that line end scrolled the window.
  bool putGlyph(unsigned char code);
  // The line end: column 1 of the next row, scrolling the window from row 24 (row 25 ends the
  // line as row 24 does); true when it scrolled.
  bool lineEnd();
  // Moves rows 2 to 24 up one row and blanks row 24 in the current colours.
  void scrollWindow();
  // The item rule shared by writeText and writeNumber.
  void writeItem(std::string_view item, Ending ending);
  // A cell showing `code` in the current colours.
  ScreenCell glyphCell(unsigned char code) const {
    return ScreenCell{code, static_cast<unsigned char>(foreground_),
                      static_cast<unsigned char>(background_)};
  }
  // A blank in the current colours.
  ScreenCell blankCell() const { return glyphCell(' '); }
  // readLine for a terminal that reads lines whole.
  std::string readWholeLine();
  // Hands the terminal the image with the visible cursor drawn as `shape`.
  void presentImage(CursorShape shape, PresentReason reason);

  Terminal& terminal_;
  ScreenImage image_;
  int foreground_ = 7;
  int background_ = 0;
};

}  // namespace tavrin
