#pragma once

#include <optional>
#include <string>
#include <vector>

#include "calendar/calendar_date.h"
#include "daily/date_override.h"

namespace tavrin {

// What the command tail, the environment and the system date settle for the run. Filled once at
// start-up and only read afterwards.
struct RunOptions {
  // The tail after leading blanks, up to a CR or NUL, with a-z turned to upper case.
  std::string commandTail;
  // The directory prefix of the data files; always ends in a backslash.
  std::string dataDir;
  // MMDD from the system date.
  std::string systemDateKey;
  // The override of a leading "D=", with up to four characters after it; none without it. An
  // empty key still overrides the day (and so names the month file with no abbreviation).
  std::optional<DateOverride> dateOverride;
  // Up to two characters after a leading "/"; none without the "/", which differs from an empty
  // selector: that one still chooses a list and skips the rotation state.
  std::optional<std::string> featureSelector;
  // The tail begins with "ADD".
  bool addMode = false;

  // The day shown: the override's key, otherwise the system date's.
  std::string dateKey() const { return dateOverride ? dateOverride->dateKey : systemDateKey; }
};

// The data directory when neither the environment nor the tail names one.
inline constexpr const char* kDefaultDataDir = "c:\\tavrin\\";

// The command tail from separate arguments: joined with single blanks, nothing else changed.
std::string commandTailFromArguments(const std::vector<std::string>& arguments);

// The start-up steps that read the tail (raw, as the command line gave it), the environment
// (NAME=value entries in order) and the system date into the options. Validates nothing: any tail
// and any environment give options.
RunOptions readRunOptions(const std::string& commandLine,
                          const std::vector<std::string>& environment,
                          const CalendarDate& systemDate);

}  // namespace tavrin
