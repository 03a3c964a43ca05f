#include "host/terminal_session.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace tavrin {
namespace {

constexpr int kEndingSignals[4] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// What the signal handlers need. A handler can reach nothing but static storage, so this one
// record stands apart from the rule against globals; it is filled before any handler is
// installed and emptied after they are removed, and the handlers only read it.
struct HandlerRecord {
  bool inUse = false;
  int inputFd = -1;
  bool restoreModes = false;
  termios modes{};
  int outputFd = -1;
  char bytes[64] = {};
  std::size_t length = 0;
  int resizeWrite = -1;
};
HandlerRecord handlerRecord;

extern "C" void giveBackAndEnd(int signal) {
  const int savedErrno = errno;
  if (handlerRecord.length > 0) {
    ssize_t ignored = write(handlerRecord.outputFd, handlerRecord.bytes, handlerRecord.length);
    static_cast<void>(ignored);
  }
  if (handlerRecord.restoreModes) tcsetattr(handlerRecord.inputFd, TCSANOW, &handlerRecord.modes);
  // SA_RESETHAND has put back the default action; the signal stays blocked until the handler
  // returns, and then ends the process as it would have without us.
  raise(signal);
  errno = savedErrno;
}

extern "C" void noteResize(int) {
  const int savedErrno = errno;
  if (handlerRecord.resizeWrite >= 0) {
    ssize_t ignored = write(handlerRecord.resizeWrite, "w", 1);
    static_cast<void>(ignored);
  }
  errno = savedErrno;
}

void install(int signal, void (*handler)(int), int flags, struct sigaction* old) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // The handlers must not interrupt one another halfway through the restoring writes.
  for (int ending : kEndingSignals) sigaddset(&action.sa_mask, ending);
  action.sa_flags = flags;
  sigaction(signal, &action, old);
}

}  // namespace

TerminalSession::TerminalSession(int inputFd, int outputFd, std::string restoreBytes,
                                 bool watchResize)
    : inputFd_(inputFd) {
  if (handlerRecord.inUse) throw std::logic_error("a terminal session is already active");
  if (restoreBytes.size() >= sizeof(handlerRecord.bytes)) {
    throw std::logic_error("restore bytes too long");
  }
  handlerRecord = HandlerRecord{};
  handlerRecord.inUse = true;
  handlerRecord.outputFd = outputFd;
  std::memcpy(handlerRecord.bytes, restoreBytes.data(), restoreBytes.size());
  handlerRecord.length = restoreBytes.size();

  if (inputFd >= 0 && isatty(inputFd) && tcgetattr(inputFd, &savedModes_) == 0) {
    termios raw = savedModes_;
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
    raw.c_cflag |= CS8;
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // TCSANOW, not TCSAFLUSH: keys typed before the start are waiting keys.
    if (tcsetattr(inputFd, TCSANOW, &raw) == 0) {
      rawMode_ = true;
      rawModes_ = raw;
      handlerRecord.inputFd = inputFd;
      handlerRecord.modes = savedModes_;
      handlerRecord.restoreModes = true;
    }
  }

  int fds[2];
  if (watchResize && pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    resizeRead_ = fds[0];
    resizeWrite_ = fds[1];
    handlerRecord.resizeWrite = resizeWrite_;
    install(SIGWINCH, noteResize, SA_RESTART, &oldResize_);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &oldPipe_);
  if (rawMode_ || handlerRecord.length > 0) {
    for (int i = 0; i < 4; ++i) {
      // A signal the parent chose to ignore (nohup, a background job) stays ignored: the run
      // must not end on a signal that would not have ended it without us.
      sigaction(kEndingSignals[i], nullptr, &oldEnding_[i]);
      if (oldEnding_[i].sa_handler == SIG_IGN) continue;
      install(kEndingSignals[i], giveBackAndEnd, SA_RESETHAND, &oldEnding_[i]);
    }
    handlersInstalled_ = true;
  }
}

TerminalSession::~TerminalSession() {
  // TCSANOW: waiting for the output to drain could hang on a terminal that stopped reading.
  if (rawMode_) tcsetattr(inputFd_, TCSANOW, &savedModes_);
  if (handlersInstalled_) {
    for (int i = 0; i < 4; ++i) sigaction(kEndingSignals[i], &oldEnding_[i], nullptr);
  }
  sigaction(SIGPIPE, &oldPipe_, nullptr);
  if (resizeRead_ >= 0) {
    sigaction(SIGWINCH, &oldResize_, nullptr);
    close(resizeRead_);
    close(resizeWrite_);
  }
  handlerRecord = HandlerRecord{};
}

bool TerminalSession::takeResize() {
  if (resizeRead_ < 0) return false;
  bool resized = false;
  char drained[64];
  while (read(resizeRead_, drained, sizeof drained) > 0) resized = true;
  return resized;
}

void TerminalSession::useSavedModes() {
  if (rawMode_) tcsetattr(inputFd_, TCSANOW, &savedModes_);
}

void TerminalSession::resumeRawMode() {
  if (rawMode_) tcsetattr(inputFd_, TCSANOW, &rawModes_);
}

}  // namespace tavrin
