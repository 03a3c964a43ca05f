#include "editor/add_mode.h"

#include <array>
#include <string_view>

#include "files/personal_file.h"

namespace tavrin {
namespace {

constexpr std::array<std::string_view, 22> kHelpLines = {
    "To add a birthday, begin the line with a B.",
    "To add a special occasion, begin the line with an S.",
    "",
    "The line MUST be in this format to work:",
    "",
    "LMMDD<YYYY><Z>Name or message",
    "",
    "Where...",
    "   L = B for birthday or S for special occasion.",
    "   MM = 2-digit month code. (01 = January, 12 = December)",
    "   DD = 2-digit day of month.",
    "   YYYY = 4-digit year entry (optional).",
    "   Z = optional day of week entry, (1=Sunday, 7=Saturday) or",
    "       put a C in this space for a continuation of message from",
    "       the previous entry.",
    "",
    "Examples:",
    "B01091985 Uncle George!",
    "S1103     Olaf and Brenda's anniversary!",
    "",
    "Enter your data line:",
    "LMMDDYYYYZ<Message>",
};

constexpr std::string_view kAddedMessage = "Date has been added to PERSONAL.DAT file.";

}  // namespace

void runAddMode(ConsoleScreen& screen, DataFile& files, const std::string& dataDir) {
  for (std::string_view line : kHelpLines) screen.writeText(line, ConsoleScreen::Ending::kLineEnd);

  const std::string typed = screen.readLine();
  screen.endLine();
  if (typed.empty()) return;

  files.openDataFile(personalFileName(dataDir), FileMode::kAppending);
  files.writeTextLine(typed);
  files.closeAllFiles();

  screen.endLine();
  screen.writeText(kAddedMessage, ConsoleScreen::Ending::kLineEnd);
}

}  // namespace tavrin
