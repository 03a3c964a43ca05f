#pragma once

#include <string>

namespace tavrin {

// Today's real system date. Every field is a whole number held in single precision, because the
// day number's formula depends on single-precision rounding.
struct TodayDate {
  float month = 0;
  float day = 0;
  float year = 0;
  // Serial day number; 1 January 2000 is 730485.
  float dayNumber = 0;
  // Index into CalendarTables::weekdayName: 0 is Saturday, 6 is Friday.
  float weekday = 0;
};

// Reads the date text "MM-DD-YYYY": month from characters 1-2, day from 4-5, year from the last
// four, each by its leading number (0 when a field begins with no digit); then the day number and
// the weekday. Correct for every date from 1 January 1980 to 31 December 2099.
TodayDate readTodayDate(const std::string& systemDate);

// Weekday of a day number: 0 is Saturday, 1 Sunday, up to 6 Friday.
float weekdayOf(float dayNumber);

}  // namespace tavrin
