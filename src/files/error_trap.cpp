#include "files/error_trap.h"

namespace tavrin {

void ErrorTrap::runHandler(const FileError& error) {
  running_ = true;
  // A copy, so that a handler that arms another one does not destroy itself while it runs.
  Handler handler = handler_;
  try {
    handler(error);
  } catch (const FileError& nested) {
    // Running flag stays set: the run is over, by the untrapped-failure report.
    throw UntrappedFailure(nested);
  }
  running_ = false;
}

}  // namespace tavrin
