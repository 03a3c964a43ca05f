#include "files/error_trap.h"

namespace tavrin {

void ErrorTrap::runHandler(const StepFailure& error) {
  FlagSet running(running_);
  // A copy, so that a handler that arms another one does not destroy itself while it runs.
  Handler handler = handler_;
  try {
    handler(error);
  } catch (const StepFailure& nested) {
    // A failure the handler itself throws has no handler left to go to.
    throw UntrappedFailure(nested);
  }
}

}  // namespace tavrin
