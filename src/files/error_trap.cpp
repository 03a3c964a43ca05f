#include "files/error_trap.h"

namespace tavrin {
namespace {

// Sets the running flag for as long as the handler runs, however it leaves: a caller that goes on
// after an untrapped failure must not find the trap still marked as busy.
class RunningFlag {
 public:
  explicit RunningFlag(bool& flag) : flag_(flag) { flag_ = true; }
  ~RunningFlag() { flag_ = false; }
  RunningFlag(const RunningFlag&) = delete;
  RunningFlag& operator=(const RunningFlag&) = delete;

 private:
  bool& flag_;
};

}  // namespace

void ErrorTrap::runHandler(const StepFailure& error) {
  RunningFlag running(running_);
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
