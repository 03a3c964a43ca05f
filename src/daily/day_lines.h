#pragma once

#include <optional>
#include <string>

#include "calendar/calendar_tables.h"
#include "calendar/today_date.h"
#include "console/console_screen.h"
#include "daily/date_override.h"
#include "files/data_file.h"
#include "files/error_trap.h"

namespace tavrin {

// Lists the day's lines below the header: the month event file's, then the personal file's under
// its heading, with one count of selected lines across both that pauses before the 13th and the
// 26th. A file that cannot be opened or read ends the run with its message (endRun throws
// RunEnded); the trap armed for that stays armed afterwards. Memory holds at most 50 selected
// lines, whatever the size of a file or the number of lines it selects.
void showDayLines(ConsoleScreen& screen, DataFile& files, ErrorTrap& trap,
                  const CalendarTables& tables, const TodayDate& today, const std::string& dataDir,
                  const std::string& dateKey, const std::optional<DateOverride>& dateOverride);

// The month event file that showDayLines reads first: dataDir + the month's abbreviation +
// ".dat". The month is today's, or under `dateOverride` its month; outside 1 to 12 there is no
// abbreviation, so the name is just dataDir + ".dat".
std::string monthFileName(const CalendarTables& tables, const TodayDate& today,
                          const std::string& dataDir,
                          const std::optional<DateOverride>& dateOverride);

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

// One pass over `fileName` with its missing-file report armed. The file is read whole, keeping
// only the selected lines, and closed before any is printed, so no pause waits with it open; the
// personal heading comes first when the personal file selected a line. A file that selects more
// than 50 lines has its lines printed from the 51st on as they are read, which shows the same.
void runDayPass(DayListing& listing, const std::string& fileName, DayFileKind kind);

// The trap handler of a pass: "Data file: <name> missing." with a line end at the cursor, the
// shared pause, then the end of the run, whose reason is the failure that `error` met. Never
// returns.
[[noreturn]] void reportMissingDataFile(ConsoleScreen& screen, const std::string& dataFileName,
                                        const StepFailure& error);

}  // namespace tavrin
