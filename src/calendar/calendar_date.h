#pragma once

namespace tavrin {

// A day as the clock gives it: the year in full, the month 1 to 12 and the day 1 to 31.
struct CalendarDate {
  int year = 0;
  int month = 0;
  int day = 0;
};

}  // namespace tavrin
