#pragma once

#include "calendar/calendar_date.h"

namespace tavrin {

// Today's real system date with its day number and weekday.
struct TodayDate {
  // The system date as the clock gives it.
  CalendarDate date;
  // Serial day number; 1 January 2000 is 730485. Kept in single precision, the precision of the
  // formula that gives it.
  float dayNumber = 0;
  // Index into CalendarTables::weekdayName: 0 is Saturday, 6 is Friday.
  int weekday = 0;
};

// Today's date with its day number and weekday. Correct for every date from 1 January 1980 to
// 31 December 2099.
TodayDate readTodayDate(const CalendarDate& systemDate);

// Weekday of a day number: 0 is Saturday, 1 Sunday, up to 6 Friday.
int weekdayOf(float dayNumber);

}  // namespace tavrin
