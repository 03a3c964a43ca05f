#include "calendar/today_date.h"

#include <cmath>

namespace tavrin {
namespace {

// The serial day number. Each step's result is stored as a float on purpose: the formula was
// tuned for single precision (its 2.3 is 2.29999995), and every constant is taken as a float.
float dayNumberOf(float month, float day, float year) {
  float n = ((month * 31.0f) + (-31.0f)) + day + (365.0f * year);
  float y = year;
  if (month > 2.0f) {
    n = n - std::floor(month / 2.5f + 2.3f);
  } else {
    y = year + (-1.0f);
  }
  n = (std::floor(y / 4.0f) - std::floor(std::floor(y / 100.0f) * 0.75f + 0.75f)) + n;
  return n;
}

}  // namespace

TodayDate readTodayDate(const CalendarDate& systemDate) {
  TodayDate today;
  today.date = systemDate;
  today.dayNumber =
      dayNumberOf(static_cast<float>(systemDate.month), static_cast<float>(systemDate.day),
                  static_cast<float>(systemDate.year));
  today.weekday = weekdayOf(today.dayNumber);
  return today;
}

int weekdayOf(float dayNumber) {
  float w = dayNumber - std::floor(dayNumber / 7.0f) * 7.0f;
  return static_cast<int>(std::nearbyint(w));
}

}  // namespace tavrin
