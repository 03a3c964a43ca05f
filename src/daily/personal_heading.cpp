#include "daily/personal_heading.h"

#include "console/palette.h"

namespace tavrin {

void printPersonalHeading(ConsoleScreen& screen) {
  screen.endLine();
  screen.setColors(palette::kLightCyan, palette::kBlue);
  screen.writeText("Of personal interest....", ConsoleScreen::Ending::kLineEnd);
  screen.setColors(palette::kYellow, palette::kBlue);
}

}  // namespace tavrin
