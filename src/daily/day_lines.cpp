#include "daily/day_lines.h"

#include <cmath>
#include <utility>
#include <vector>

#include "daily/day_line.h"
#include "daily/personal_heading.h"
#include "files/number_text.h"
#include "files/personal_file.h"
#include "files/run_end.h"

namespace tavrin {
namespace {

constexpr int kFirstPause = 13;
constexpr int kSecondPause = 26;

// The abbreviation of a month number; empty for 0 and for numbers outside the table.
const std::string& abbreviationOf(const CalendarTables& tables, float month) {
  // A table index is the nearest whole number, a half going to the even neighbour.
  float index = std::nearbyint(month);
  if (!(index >= 1.0f && index <= 12.0f)) return tables.monthAbbrev[0];
  return tables.monthAbbrev[static_cast<std::size_t>(index)];
}

}  // namespace

std::string monthFileName(const CalendarTables& tables, const TodayDate& today,
                          const std::string& dataDir,
                          const std::optional<std::string>& dateOverride) {
  float month =
      dateOverride ? numericValue(dateOverride->substr(0, 2)) : static_cast<float>(today.month);
  return dataDir + abbreviationOf(tables, month) + ".dat";
}

void reportMissingDataFile(ConsoleScreen& screen, const std::string& dataFileName,
                           const FileError& error) {
  // Three items, so that a name too long for the rest of the row starts a row of its own.
  screen.writeText("Data file: ");
  screen.writeText(dataFileName);
  screen.writeText(" missing.", ConsoleScreen::Ending::kLineEnd);
  screen.pressAnyKey();
  endRun(kFailedEndStatus, failureReason(error));
}

void runDayPass(DayListing& listing, const std::string& fileName, DayFileKind kind) {
  ConsoleScreen& screen = listing.screen;
  DataFile& files = listing.files;
  ErrorTrap& trap = listing.trap;
  // The handler keeps its own copy of the name: the trap stays armed after this step is over.
  trap.armErrorTrap([&screen, fileName](const FileError& error) {
    reportMissingDataFile(screen, fileName, error);
  });

  // Only the selected lines are kept, so a file of any length is read in constant memory. Each
  // file step runs under the trap just armed, so a failure ends the run with the message.
  std::vector<std::string> selected;
  // A line for another date is passed over where it lies, never copied; the others are read
  // into the one string, and only a selected line is copied out of it. So a long file costs no
  // allocation per line, and a long line for another date no memory.
  std::string current;
  const LineKey key = dayLineKey(listing.dateKey);
  files.openDataFile(fileName, FileMode::kReading);
  while (files.readNextLineWithKey(current, key)) {
    if (selectDayLine(current, listing.dateKey, listing.weekday)) selected.push_back(current);
  }
  files.closeDataFile();

  if (kind == DayFileKind::kPersonal && !selected.empty()) printPersonalHeading(screen);
  for (const std::string& line : selected) {
    ++listing.lineCounter;
    if (listing.lineCounter == kFirstPause || listing.lineCounter == kSecondPause) {
      screen.pressAnyKey();
    }
    printDayLine(screen, line);
  }
}

void showDayLines(ConsoleScreen& screen, DataFile& files, ErrorTrap& trap,
                  const CalendarTables& tables, const TodayDate& today, const std::string& dataDir,
                  const std::string& dateKey, const std::optional<std::string>& dateOverride) {
  DayListing listing{screen, files, trap, dateKey, today.weekday};
  runDayPass(listing, monthFileName(tables, today, dataDir, dateOverride),
             DayFileKind::kMonthEvents);
  runDayPass(listing, personalFileName(dataDir), DayFileKind::kPersonal);
}

}  // namespace tavrin
