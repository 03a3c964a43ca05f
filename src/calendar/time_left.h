#pragma once

#include "calendar/calendar_tables.h"
#include "calendar/today_date.h"

namespace tavrin {

// What is left of the millennium after today. Both are whole numbers; both stay 0 from the year
// 2000 on, when nothing is left to count.
struct TimeLeft {
  // The months after the current one, up to and including December 1999.
  int monthsToGo = 0;
  // The days after today, up to and including 31 December 1999 (0 on that day).
  int daysToGo = 0;
};

// The time left from today's real date. daysToGo is the exact calendar distance for every date
// from 1980 on: every 29 February that still lies ahead, today's included, is counted.
TimeLeft computeTimeLeft(const TodayDate& today, const CalendarTables& tables);

}  // namespace tavrin
