#pragma once

#include <optional>

#include "calendar/calendar_tables.h"
#include "calendar/today_date.h"
#include "console/console_screen.h"
#include "daily/date_override.h"

namespace tavrin {

// Draws rows 1 to 9 of the daily page on a screen cleared in colour 14 on 1: the title, the
// credit line, the months and days left until 2000 (only before the year 2000), today's real
// date with its weekday, the two rules and the heading for the day's lines; under a date
// override the heading names its day instead. Leaves colour 14 on 1 and the cursor at
// row 10, column 1.
void drawHeader(ConsoleScreen& screen, const CalendarTables& tables, const TodayDate& today,
                const std::optional<DateOverride>& dateOverride);

}  // namespace tavrin
