#pragma once

#include <optional>
#include <string>

#include "calendar/calendar_tables.h"
#include "calendar/today_date.h"
#include "console/console_screen.h"
#include "files/data_file.h"
#include "files/error_trap.h"

namespace tavrin {

// Lists the day's lines below the header: pass 1 over the month event file, pass 2 over
// dataDir + "personal.dat" under its heading. The month file is dataDir + the month's
// abbreviation + ".dat"; the month is today's, or under `dateOverride` the number that the first
// two characters of its key begin with (no abbreviation, so just dataDir + ".dat", outside 1 to
// 12). One count of selected lines runs across both passes and pauses before the 13th and the
// 26th. A file that cannot be opened or read ends the run with its message (endRun throws
// RunEnded); the trap armed for that stays armed afterwards. Memory grows with the lines selected,
// never with the size of a file.
void showDayLines(ConsoleScreen& screen, DataFile& files, ErrorTrap& trap,
                  const CalendarTables& tables, const TodayDate& today, const std::string& dataDir,
                  const std::string& dateKey, const std::optional<std::string>& dateOverride);

// The name of the month event file that showDayLines reads first.
std::string monthFileName(const CalendarTables& tables, const TodayDate& today,
                          const std::string& dataDir,
                          const std::optional<std::string>& dateOverride);

// Which of the day's files a pass reads: the personal one has a heading of its own.
enum class DayFileKind { kMonthEvents, kPersonal };

// What the two passes share.
struct DayListing {
  ConsoleScreen& screen;
  DataFile& files;
  ErrorTrap& trap;
  std::string dateKey;
  // Today's real weekday, 0 Saturday to 6 Friday, also under a date override.
  int weekday = 0;
  // Selected lines printed so far in the run.
  int lineCounter = 0;
};

// One pass: arms the trap with the missing-file report for `fileName`, reads the whole file
// keeping only the selected lines, closes it, prints the personal heading (for the personal
// file, when a line was selected), then prints the lines, pausing before the 13th and the 26th
// line of the run.
void runDayPass(DayListing& listing, const std::string& fileName, DayFileKind kind);

// The trap handler of a pass: "Data file: <name> missing." with a line end at the cursor, the
// shared pause, then the end of the run. Never returns.
[[noreturn]] void reportMissingDataFile(ConsoleScreen& screen, const std::string& dataFileName);

}  // namespace tavrin
