#include <string>

#include "base/run_end.h"
#include "console/console_screen.h"

namespace tavrin {

std::string ConsoleScreen::readWholeLine() {
  // Whatever the screen says before the read is out before the read, so that a user or a script
  // sees the question before the answer is taken.
  presentImage(CursorShape::kUnderline, PresentReason::kLineEdit);
  std::string line;
  // A line refused as too long, or cut short by a read error, is no line to act on: the run ends
  // as failed, and nothing is added.
  switch (terminal_.readWholeLine(line)) {
    case WholeLine::kRead:
      break;
    case WholeLine::kTooLong:
      endRun(kFailedEndStatus, "the input line is longer than " +
                                   std::to_string(kLongestTypedLine) +
                                   " characters; nothing was added");
    case WholeLine::kUnreadable:
      endRun(kFailedEndStatus,
             "the input line could not be read (" + line + "); nothing was added");
  }
  // The line stands on the screen where it would have been typed, through the character
  // procedure so that it wraps and scrolls like typing.
  for (char c : line) putGlyph(static_cast<unsigned char>(c));
  presentImage(CursorShape::kUnderline, PresentReason::kLineEdit);
  lineEnd();
  return line;
}

}  // namespace tavrin
