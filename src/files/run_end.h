#pragma once

#include "console/console_screen.h"
#include "console/run_failure.h"
#include "files/data_file.h"

namespace tavrin {

// Ends the run: unwinds to the top of the run by throwing RunEnded. The top closes all files and
// leaves the screen as it is.
[[noreturn]] inline void endRun() { throw RunEnded{}; }

// The untrapped-failure report: a line end, the message with its location suffix, a line end,
// then the closing steps.
void reportUntrappedFailure(ConsoleScreen& screen, DataFile& files, const UntrappedFailure& failure);

// The closing steps after an untrapped failure or a Control-C: files closed, a line end, "Hit any
// key to return to system", a short pause, the type-ahead discarded, one key, a line end.
void closeAfterFailure(ConsoleScreen& screen, DataFile& files);

}  // namespace tavrin
