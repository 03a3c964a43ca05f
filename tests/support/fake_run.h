#pragma once

#include <gtest/gtest.h>

#include "console/console_screen.h"
#include "files/data_file.h"
#include "files/error_trap.h"
#include "files/file_names.h"
#include "host/fake_host.h"

namespace tavrin::testing {

// What a step that shows and touches files runs on, on a FakeHost: the screen, the error trap,
// the name mapping and the data file slot, each built on the ones before it.
struct FakeRun {
  FakeHost host;
  ConsoleScreen screen{host};
  ErrorTrap trap;
  FileNames names{host};
  DataFile files{host, trap, names};
};

// The same as a test fixture.
class FakeRunTest : public ::testing::Test, public FakeRun {};

}  // namespace tavrin::testing
