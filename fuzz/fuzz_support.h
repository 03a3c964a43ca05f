#pragma once

#include <cstdlib>

#include "tests/support/null_host.h"

namespace tavrin::fuzz {

// A broken promise is a finding: abort, so that the fuzzer keeps the input.
inline void check(bool condition) {
  if (!condition) std::abort();
}

// A terminal that shows nothing and has no keys. Targets override what they use.
using NullTerminal = testing::NullTerminal;

}  // namespace tavrin::fuzz
