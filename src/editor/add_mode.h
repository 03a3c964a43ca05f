#pragma once

#include <string>

#include "console/console_screen.h"
#include "files/data_file.h"

namespace tavrin {

// The add mode: the help text on the line format, one line read from row 23, then that line
// appended exactly as typed, with CR LF, to dataDir + "personal.dat" and its confirmation. An
// empty line ends the run without touching any file. Arms no trap, so a file that cannot be
// opened or written is an untrapped failure. Expects the screen cleared in its colours with the
// cursor at row 1, column 1. Returns at the run's normal end, the line added or none typed, as
// the daily run does; throws UntrappedFailure, or RunEnded for a refused line.
void runAddMode(ConsoleScreen& screen, DataFile& files, const std::string& dataDir);

}  // namespace tavrin
