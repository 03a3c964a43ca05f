#pragma once

#include "console/console_screen.h"

namespace tavrin {

// The heading over the day's personal lines, printed only when the personal file selected one: an
// empty row, "Of personal interest...." in colour 11 on 1 with a line end, then colour 14 on 1
// again. Expects the cursor at column 1.
void printPersonalHeading(ConsoleScreen& screen);

}  // namespace tavrin
