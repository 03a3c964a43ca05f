#pragma once

#include "features/random_generator.h"
#include "host/host.h"

namespace tavrin {

// The whole run on a host: start-up, then the add mode or the daily page and the featured list,
// every way of ending (normal end, error stop, untrapped failure, Control-C) taken here, all files
// closed and the final screen shown. Returns the exit status: 0 for a normal end, 1 for a run
// that ended on a failure (the missing-data-file message, the untrapped-failure report, "*Break*").
int runProgram(Host& host);

// The same run drawing from a generator the caller keeps, so that its seeding can be seen.
int runProgram(Host& host, RandomGenerator& generator);

}  // namespace tavrin
