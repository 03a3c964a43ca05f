#include "daily/header.h"

#include <cstddef>
#include <string_view>

#include "calendar/time_left.h"
#include "console/palette.h"

namespace tavrin {
namespace {

using Ending = ConsoleScreen::Ending;
using palette::kBlue;
using palette::kLightCyan;
using palette::kLightMagenta;
using palette::kLightRed;
using palette::kYellow;

constexpr std::string_view kTitle = "TAVRIN ver. 3.1";
// Exactly 45 characters by its wording, so that it fills columns 17 to 61.
constexpr std::string_view kCredit = "(C) 1993 by Orlan Vesk, Quillfeather Software";
static_assert(kCredit.size() == 45);
constexpr std::string_view kHeading = "Here's what happened in the past 1000 years on this date:";
constexpr std::string_view kOverrideHeading = "Here's what happened in the past 1000 years on ";
// Nine blanks after the colon clear what the longer standard heading left on the row.
constexpr std::string_view kOverrideTail = ":         ";
constexpr int kRuleLength = 78;
constexpr char kRuleCode = static_cast<char>(196);

// The name at a table index; empty outside the table.
template <typename Table>
std::string_view nameAt(const Table& table, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= table.size()) return {};
  return table[static_cast<std::size_t>(index)];
}

}  // namespace

void drawHeader(ConsoleScreen& screen, const CalendarTables& tables, const TodayDate& today,
                const std::optional<DateOverride>& dateOverride) {
  screen.moveCursor(1, 27);
  screen.writeText(kTitle, Ending::kLineEnd);
  screen.moveCursor(2, 17);
  screen.writeText(kCredit, Ending::kLineEnd);

  TimeLeft left = computeTimeLeft(today, tables);

  screen.setColors(kLightMagenta, kBlue);
  screen.moveCursor(6, 28);
  screen.writeText(nameAt(tables.weekdayName, today.weekday));
  screen.writeText(" ");
  screen.writeText(nameAt(tables.monthAbbrev, today.date.month));
  screen.writeNumber(static_cast<float>(today.date.day));
  screen.writeText(",");
  screen.writeNumber(static_cast<float>(today.date.year), Ending::kLineEnd);

  bool beforeMillennium = today.date.year < 2000;
  if (beforeMillennium) {
    screen.setColors(kLightCyan, kBlue);
    screen.moveCursor(4, 20);
    screen.writeText("Months to go in this Millennium: ");
    screen.writeNumber(static_cast<float>(left.monthsToGo), Ending::kLineEnd);
    screen.setColors(kLightRed, kBlue);
    screen.moveCursor(5, 20);
    screen.writeText("Days to go in this Millennium: ");
    screen.writeNumber(static_cast<float>(left.daysToGo), Ending::kLineEnd);
  }

  std::string rule(kRuleLength, kRuleCode);
  screen.setColors(kLightRed, kBlue);
  screen.moveCursor(7, 1);
  screen.writeText(rule, Ending::kLineEnd);
  screen.moveCursor(9, 1);
  screen.writeText(rule, Ending::kLineEnd);

  screen.setColors(kYellow, kBlue);
  screen.moveCursor(8, 2);
  screen.writeText(kHeading, Ending::kLineEnd);
  if (dateOverride) {
    screen.moveCursor(8, 2);
    screen.writeText(std::string(kOverrideHeading) + dateOverride->day + std::string(kOverrideTail),
                     Ending::kLineEnd);
  }
  screen.endLine();
}

}  // namespace tavrin
