#pragma once

#include <array>
#include <string_view>

#include "console/console_screen.h"

namespace tavrin {

// The number of featured lists; they are numbered from 1.
inline constexpr int kFeatureCount = 16;
// The number of items of every top-ten list.
inline constexpr int kTopTenItemCount = 10;
// The number of calendar rows of the table of other calendars.
inline constexpr int kOtherCalendarCount = 9;

// List 1: a title, a column header and one row per calendar with the year it counts in 2000.
struct OtherCalendarsTable {
  std::string_view title;
  std::string_view header;
  std::array<std::string_view, kOtherCalendarCount> rows;
};

// Lists 2 to 16: a title shown at `titleColumn` (11 or 15) on row 2 and ten items, in capitals,
// at most 68 characters of printable ASCII each, with no blank at either end.
struct TopTenList {
  std::string_view title;
  int titleColumn;
  std::array<std::string_view, kTopTenItemCount> items;
};

// The table of other calendars, list 1.
const OtherCalendarsTable& otherCalendarsTable();

// The top-ten list with the given number, 2 to 16; nullptr for any other number.
const TopTenList* topTenList(int featureIndex);

// Writes list `featureIndex` (1 to 16) on a screen just cleared, with the cursor at row 1,
// column 1, in the current colours. List 1 uses rows 1 to 14 and leaves the cursor at row 15,
// column 1; the other lists use rows 1 to 13 and leave it at row 14, column 1. Any other index
// writes nothing.
void showFeature(ConsoleScreen& screen, int featureIndex);

}  // namespace tavrin
