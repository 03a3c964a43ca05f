#include "daily/personal_heading.h"

namespace tavrin {

void printPersonalHeading(ConsoleScreen& screen) {
  screen.endLine();
  screen.setColors(11, 1);
  screen.writeText("Of personal interest....", ConsoleScreen::Ending::kLineEnd);
  screen.setColors(14, 1);
}

}  // namespace tavrin
