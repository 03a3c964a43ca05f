#pragma once

#include <functional>
#include <utility>

#include "base/run_failure.h"

namespace tavrin {

// The error trap: at most one armed handler, and the flag telling whether it is running. Every
// file step runs through run(); a StepFailure there goes to the armed handler, which either ends
// the run (endRun throws RunEnded) or returns to have the step run again. A failure with no
// handler armed, or while the handler runs, becomes an UntrappedFailure.
class ErrorTrap {
 public:
  // Deals with a failed step. Returning asks for the step again from its beginning; ending the
  // run is endRun's throw. A StepFailure it throws is untrapped: no handler is left to take it.
  using Handler = std::function<void(const StepFailure&)>;

  // From now on failures go to `handler`; it replaces the one armed before and stays armed for
  // the rest of the run. An empty handler (nullptr) leaves none armed.
  void armErrorTrap(Handler handler) { handler_ = std::move(handler); }
  // Whether a handler is armed.
  bool armed() const { return static_cast<bool>(handler_); }
  // True while the handler runs, from the failure until it returns or leaves by a throw.
  bool handlerRunning() const { return running_; }

  // Runs one step under the trap and gives its result. On a StepFailure the handler runs; when it
  // returns, the step runs again from its beginning. A StepFailure with no handler armed, while the
  // handler runs, or thrown by the handler itself becomes an UntrappedFailure. Inside
  // runWithoutTrap a StepFailure leaves unchanged.
  template <typename Step>
  auto run(Step&& step) -> decltype(step()) {
    for (;;) {
      try {
        return step();
      } catch (const StepFailure& error) {
        if (standingAside_) throw;
        if (!handler_ || running_) throw UntrappedFailure(error);
        runHandler(error);
      }
    }
  }

  // Runs one step whose failure its caller recovers from itself, and gives its result: a
  // StepFailure in it, the file steps it runs included, leaves unchanged for the caller to catch,
  // and no handler sees it. The armed handler stays armed and takes the failures of later steps.
  template <typename Step>
  auto runWithoutTrap(Step&& step) -> decltype(step()) {
    FlagSet aside(standingAside_);
    return step();
  }

 private:
  // Sets a flag for as long as the handler or a step runs, however it leaves, and puts back what
  // it was: a caller that goes on after an untrapped failure must not find the trap still busy.
  class FlagSet {
   public:
    explicit FlagSet(bool& flag) : flag_(flag), before_(flag) { flag_ = true; }
    ~FlagSet() { flag_ = before_; }
    FlagSet(const FlagSet&) = delete;
    FlagSet& operator=(const FlagSet&) = delete;

   private:
    bool& flag_;
    bool before_;
  };

  // Runs the handler for a failed step; returns when the step is to run again.
  void runHandler(const StepFailure& error);

  Handler handler_;
  bool running_ = false;
  // True while a step runs under runWithoutTrap.
  bool standingAside_ = false;
};

}  // namespace tavrin
