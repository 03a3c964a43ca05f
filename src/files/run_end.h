#pragma once

#include "files/run_failure.h"

namespace tavrin {

// Ends the run: unwinds to the top of the run by throwing RunEnded. The top closes all files and
// leaves the screen as it is; the process then exits with `exitStatus`.
[[noreturn]] inline void endRun(int exitStatus = kNormalEndStatus) { throw RunEnded{exitStatus}; }

}  // namespace tavrin
