#pragma once

#include <array>
#include <string>

namespace tavrin {

// The built-in calendar tables, filled once per daily run and only read afterwards.
struct CalendarTables {
  // "Jan" to "Dec" at indices 1 to 12, the stems of the month file names; index 0 is empty.
  std::array<std::string, 13> monthAbbrev;
  // "Saturday" at index 0, "Sunday" at 1, up to "Friday" at 6: the order weekdayOf counts in.
  std::array<std::string, 7> weekdayName;
  // Days per month at indices 1 to 12, February always 28; index 0 is 0.
  std::array<int, 13> monthLength;
};

// The tables with their fixed contents.
CalendarTables loadCalendarTables();

}  // namespace tavrin
