#include "app/failure_report.h"

#include <string>

namespace tavrin {
namespace {

// The location as plain text: a control byte in a refused name would otherwise act on the
// screen instead of being shown.
std::string printable(const std::string& text) {
  std::string shown = text;
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 32) c = '?';
  }
  return shown;
}

}  // namespace

void reportUntrappedFailure(ConsoleScreen& screen, DataFile& files,
                            const UntrappedFailure& failure) {
  if (!failure.isBreak()) {
    std::string report(failureMessage(failure.kind()));
    if (!failure.location().empty()) report += " in " + printable(failure.location());
    screen.endLine();
    screen.writeText(report, ConsoleScreen::Ending::kLineEnd);
  }
  closeAfterFailure(screen, files);
}

void closeAfterFailure(ConsoleScreen& screen, DataFile& files) {
  // The run is already on its way out with a report.
  files.closeAllFilesQuietly();
  screen.endLine();
  screen.writeText("Hit any key to return to system");
  screen.present();
  Terminal& terminal = screen.terminal();
  terminal.pause(kFailurePause);
  terminal.discardTypeahead();
  screen.waitForKey();
  screen.endLine();
}

}  // namespace tavrin
