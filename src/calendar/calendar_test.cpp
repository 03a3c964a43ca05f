#include <chrono>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "calendar/calendar_tables.h"
#include "calendar/time_left.h"
#include "calendar/today_date.h"

namespace tavrin {
namespace {

namespace chr = std::chrono;

// The date text as the clock hands it over.
std::string dateText(int year, unsigned month, unsigned day) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u-%02u-%04d", month, day, year);
  return text;
}

TEST(CalendarTablesTest, HoldTheFixedNamesAndLengths) {
  CalendarTables tables = loadCalendarTables();
  EXPECT_EQ(tables.monthAbbrev[0], "");
  EXPECT_EQ(tables.monthAbbrev[1], "Jan");
  EXPECT_EQ(tables.monthAbbrev[12], "Dec");
  EXPECT_EQ(tables.weekdayName[0], "Saturday");
  EXPECT_EQ(tables.weekdayName[6], "Friday");
  int yearLength = 0;
  for (int length : tables.monthLength) yearLength += length;
  EXPECT_EQ(yearLength, 365);
  EXPECT_EQ(tables.monthLength[0], 0);
  EXPECT_EQ(tables.monthLength[2], 28);
}

TEST(TodayDateTest, WorkedDayNumbers) {
  struct Case {
    const char* date;
    float dayNumber;
    float weekday;
  };
  for (const Case& c :
       {Case{"03-05-1993", 727992, 6}, Case{"02-15-1992", 727608, 0}, Case{"01-01-2000", 730485, 0},
        Case{"02-29-2000", 730544, 3}, Case{"03-01-2000", 730545, 4}}) {
    TodayDate today = readTodayDate(c.date);
    EXPECT_EQ(today.dayNumber, c.dayNumber) << c.date;
    EXPECT_EQ(today.weekday, c.weekday) << c.date;
  }
  TodayDate today = readTodayDate("03-05-1993");
  EXPECT_EQ(today.month, 3);
  EXPECT_EQ(today.day, 5);
  EXPECT_EQ(today.year, 1993);
}

// The weekday of every day of the range the formula is meant for, against the real calendar:
// chrono counts Sunday as 0, the program Saturday.
TEST(TodayDateTest, WeekdayOfEveryDayFrom1980To2099) {
  chr::sys_days first = chr::year{1980} / chr::January / 1;
  chr::sys_days last = chr::year{2099} / chr::December / 31;
  float previousDayNumber = 0;
  for (chr::sys_days day = first; day <= last; day += chr::days{1}) {
    chr::year_month_day ymd{day};
    std::string text = dateText(static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                                static_cast<unsigned>(ymd.day()));
    TodayDate today = readTodayDate(text);
    float expected = static_cast<float>((chr::weekday{day}.c_encoding() + 1) % 7);
    ASSERT_EQ(today.weekday, expected) << text;
    // Consecutive days must also have consecutive day numbers, or the weekday is right by luck.
    if (day != first) {
      ASSERT_EQ(today.dayNumber, previousDayNumber + 1) << text;
    }
    previousDayNumber = today.dayNumber;
  }
}

TEST(TodayDateTest, WeekdayOfIsTheRemainderBySeven) {
  EXPECT_EQ(weekdayOf(727992), 6);
  EXPECT_EQ(weekdayOf(727608), 0);
  EXPECT_EQ(weekdayOf(727609), 1);
}

TEST(TimeLeftTest, WorkedExamples) {
  struct Case {
    const char* date;
    float daysToGo;
    float monthsToGo;
  };
  CalendarTables tables = loadCalendarTables();
  for (const Case& c :
       {Case{"03-05-1993", 2492, 81}, Case{"01-01-1993", 2555, 83}, Case{"02-29-1996", 1401, 46},
        Case{"03-01-1996", 1400, 45}, Case{"01-01-1999", 364, 11}, Case{"12-31-1999", 0, 0},
        // Before March 1992 every leap day ahead counts, not only 1996's.
        Case{"02-29-1992", 2862, 94}, Case{"06-01-1991", 3135, 102}}) {
    TimeLeft left = computeTimeLeft(readTodayDate(c.date), tables);
    EXPECT_EQ(left.daysToGo, c.daysToGo) << c.date;
    EXPECT_EQ(left.monthsToGo, c.monthsToGo) << c.date;
  }
}

TEST(TimeLeftTest, ExactDayCountForEveryDayFrom1980To1999) {
  CalendarTables tables = loadCalendarTables();
  chr::sys_days lastDay = chr::year{1999} / chr::December / 31;
  for (chr::sys_days day = chr::year{1980} / chr::January / 1; day <= lastDay;
       day += chr::days{1}) {
    chr::year_month_day ymd{day};
    int month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    int year = static_cast<int>(ymd.year());
    std::string text =
        dateText(year, static_cast<unsigned>(month), static_cast<unsigned>(ymd.day()));
    TimeLeft left = computeTimeLeft(readTodayDate(text), tables);
    ASSERT_EQ(left.daysToGo, static_cast<float>((lastDay - day).count())) << text;
    ASSERT_EQ(left.monthsToGo, static_cast<float>((1999 - year) * 12 + (12 - month))) << text;
  }
}

TEST(TimeLeftTest, NothingIsCountedFrom2000On) {
  CalendarTables tables = loadCalendarTables();
  for (const char* date : {"01-01-2000", "06-15-2042"}) {
    TimeLeft left = computeTimeLeft(readTodayDate(date), tables);
    EXPECT_EQ(left.daysToGo, 0) << date;
    EXPECT_EQ(left.monthsToGo, 0) << date;
  }
}

}  // namespace
}  // namespace tavrin
