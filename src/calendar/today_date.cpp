#include "calendar/today_date.h"

#include <cmath>
#include <string_view>

#include "host/ascii_text.h"

namespace tavrin {
namespace {

// The number a date field begins with, after leading blanks: an optional sign and digits. The
// date text comes from the clock, so its fields are plain digits; anything else counts as 0.
float fieldValue(std::string_view field) {
  std::size_t at = 0;
  while (at < field.size() && field[at] == ' ') ++at;
  bool negative = false;
  if (at < field.size() && (field[at] == '-' || field[at] == '+')) {
    negative = field[at] == '-';
    ++at;
  }
  float value = 0;
  for (; at < field.size() && field[at] >= '0' && field[at] <= '9'; ++at) {
    value = value * 10.0f + static_cast<float>(field[at] - '0');
  }
  return negative ? -value : value;
}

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

TodayDate readTodayDate(const std::string& systemDate) {
  TodayDate today;
  std::string_view text = systemDate;
  today.day = fieldValue(characters(text, 4, 2));
  today.month = fieldValue(characters(text, 1, 2));
  today.year = fieldValue(text.size() >= 4 ? text.substr(text.size() - 4) : text);
  today.dayNumber = dayNumberOf(today.month, today.day, today.year);
  today.weekday = weekdayOf(today.dayNumber);
  return today;
}

float weekdayOf(float dayNumber) {
  float w = dayNumber - std::floor(dayNumber / 7.0f) * 7.0f;
  return std::nearbyint(w);
}

}  // namespace tavrin
