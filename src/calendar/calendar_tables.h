#pragma once

#include <array>
#include <string_view>

namespace tavrin {

// The built-in calendar tables: fixed contents, only ever read.
struct CalendarTables {
  // "Jan" to "Dec" at indices 1 to 12, the stems of the month file names; index 0 is empty.
  std::array<std::string_view, 13> monthAbbrev;
  // "Saturday" at index 0, "Sunday" at 1, up to "Friday" at 6: the order weekdayOf counts in.
  std::array<std::string_view, 7> weekdayName;
  // Days per month at indices 1 to 12, February always 28; index 0 is 0.
  std::array<int, 13> monthLength;
};

// The tables with their fixed contents, made at compile time.
inline constexpr CalendarTables kCalendarTables{
    {"", "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
    {"Saturday", "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday"},
    {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

}  // namespace tavrin
