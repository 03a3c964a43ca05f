#include "host/standard_streams.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <unistd.h>

#include "host/posix_files.h"

namespace tavrin {

void reportOnStandardError(std::string_view message) {
  std::string line = "tavrin: ";
  line += message;
  line += '\n';
  static_cast<void>(posix_files::writeAll(STDERR_FILENO, line));
}

std::string writeErrorMessage(int error) {
  return std::string("write error: ") + std::strerror(error);
}

int printToStandardOutput(std::string_view text) {
  // A reader that went away is no failure of ours: the write says EPIPE instead of the signal
  // ending the process.
  struct sigaction ignore {};
  struct sigaction old {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &old);
  const int error = posix_files::writeAll(STDOUT_FILENO, text);
  sigaction(SIGPIPE, &old, nullptr);
  if (error == 0 || error == EPIPE) return 0;
  reportOnStandardError(writeErrorMessage(error));
  return 1;
}

}  // namespace tavrin
