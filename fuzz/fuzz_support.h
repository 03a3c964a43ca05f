#pragma once

#include <cstdlib>

#include "tests/support/null_host.h"

namespace tavrin::fuzz {

// A broken promise is a finding: abort, so that the fuzzer keeps the input.
inline void check(bool condition) {
  if (!condition) std::abort();
}

// A host that has nothing: no clock, no keys, no files. Targets override what they use.
using NullHost = testing::NullHost;

}  // namespace tavrin::fuzz
