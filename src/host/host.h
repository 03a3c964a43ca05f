#pragma once

#include "host/environment.h"
#include "host/file_system.h"
#include "host/terminal.h"

namespace tavrin {

// Everything a run needs from the operating system, one seam for each concern: the files, the
// terminal, and the clock with the run's surroundings. One object may serve all three, as the
// real host and the tests' fake do; each layer below the run is handed only the seams it uses.
struct Host {
  FileSystem& files;
  Terminal& terminal;
  Environment& environment;
};

}  // namespace tavrin
