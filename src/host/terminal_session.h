#pragma once

#include <csignal>
#include <string>

#include <termios.h>

namespace tavrin {

// The terminal taken over for one run, and given back on every way out: the destructor on a
// normal end or an exception, and a handler on SIGINT, SIGTERM, SIGHUP and SIGQUIT that writes
// the prepared bytes, restores the saved modes and then lets the signal take its default course.
// SIGPIPE is ignored while the session lives, so a vanished terminal shows as a failed write.
// One session at a time.
class TerminalSession {
 public:
  // When `inputFd` is a terminal (pass -1 for none), saves its modes and sets raw mode: no echo,
  // no line editing, no signal keys (Control-C arrives as byte 3), no flow control and no
  // carriage return translation, keys typed before kept. `restoreBytes` (at most 63 bytes, may
  // be empty) are what a signal handler writes to `outputFd` before the process goes.
  // `watchResize` makes SIGWINCH readable on resizeFd().
  TerminalSession(int inputFd, int outputFd, std::string restoreBytes, bool watchResize);
  // Restores the saved modes and the signal dispositions found at the start.
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // True when the input terminal is in raw mode.
  bool rawMode() const { return rawMode_; }
  // A descriptor that turns readable after a SIGWINCH; -1 when resizes are not watched.
  int resizeFd() const { return resizeRead_; }
  // True when a SIGWINCH came since the last call; empties resizeFd().
  bool takeResize();
  // For a line read in the terminal's own line mode: gives the input terminal the modes it had
  // before the session (line editing, echo, signal keys) until resumeRawMode(). Nothing happens
  // when the session did not set raw mode.
  void useSavedModes();
  // Takes raw mode again after useSavedModes().
  void resumeRawMode();

 private:
  int inputFd_;
  bool rawMode_ = false;
  termios savedModes_{};
  termios rawModes_{};
  int resizeRead_ = -1;
  int resizeWrite_ = -1;
  bool handlersInstalled_ = false;
  struct sigaction oldPipe_ {};
  struct sigaction oldResize_ {};
  struct sigaction oldEnding_[4] = {};
};

}  // namespace tavrin
