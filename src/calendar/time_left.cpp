#include "calendar/time_left.h"

#include <algorithm>

namespace tavrin {
namespace {

constexpr int kLastYear = 1999;

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The 29 Februaries still ahead of a date, up to the end of 1999. The current year's one counts
// while the date lies before March, 29 February included, because the rest of the year is then
// measured against a year of 365 days.
int leapDaysAhead(int year, int month) {
  int count = 0;
  for (int ahead = year; ahead <= kLastYear; ++ahead) {
    if (!isLeapYear(ahead)) continue;
    if (ahead > year || month < 3) ++count;
  }
  return count;
}

}  // namespace

TimeLeft computeTimeLeft(const TodayDate& today, const CalendarTables& tables) {
  TimeLeft left;
  if (today.date.year > kLastYear) return left;

  int yearsLeft = kLastYear - today.date.year;
  int days = 365 * yearsLeft + leapDaysAhead(today.date.year, today.date.month);

  // February counts 28 here in every year; leapDaysAhead makes up for the leap years.
  int dayOfYear = 0;
  int lastFullMonth = std::clamp(today.date.month - 1, 0, 12);
  for (int k = 1; k <= lastFullMonth; ++k) dayOfYear += tables.monthLength[k];
  dayOfYear += today.date.day;

  left.daysToGo = days + (365 - dayOfYear);
  left.monthsToGo = yearsLeft * 12 + (12 - today.date.month);
  return left;
}

}  // namespace tavrin
