#pragma once

#include <string>
#include <utility>

#include "base/run_failure.h"

namespace tavrin {

// Ends the run early, from wherever it is: unwinds to the top of the run by throwing RunEnded. The
// top closes all files and leaves the screen as it is; the process then exits with `exitStatus`,
// a failed run saying `reason` on standard error. A run that comes to its normal end returns to
// the top instead.
[[noreturn]] inline void endRun(int exitStatus = kNormalEndStatus, std::string reason = {}) {
  throw RunEnded{exitStatus, std::move(reason)};
}

}  // namespace tavrin
