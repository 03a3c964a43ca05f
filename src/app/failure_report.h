#pragma once

#include <chrono>

#include "base/run_failure.h"
#include "console/console_screen.h"
#include "files/data_file.h"

namespace tavrin {

// How long the closing steps wait before they drop the type-ahead, so that keys typed while the
// report was appearing are not taken as its answer.
inline constexpr std::chrono::milliseconds kFailurePause{500};

// The untrapped-failure report, written as plain text at the cursor in the current colours: a
// line end, the message followed by " in " and the failure's location (when it has one), a line
// end, then the closing steps. A Control-C (UntrappedFailure::brokenOff) has written its report
// already and takes the closing steps alone.
void reportUntrappedFailure(ConsoleScreen& screen, DataFile& files,
                            const UntrappedFailure& failure);

// The closing steps after an untrapped failure or a Control-C: open files closed (a close that
// fails in turn is not reported again), a line end, "Hit any key to return to system", a short
// pause with the screen shown, the type-ahead discarded, one key, a line end. The caller then
// ends the run.
void closeAfterFailure(ConsoleScreen& screen, DataFile& files);

}  // namespace tavrin
