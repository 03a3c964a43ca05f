#include "host/standard_streams.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <unistd.h>

namespace tavrin {
namespace {

// Writes all bytes to a descriptor; 0, or the errno value of the write that failed.
int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = write(fd, bytes.data(), bytes.size());
    if (wrote > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(wrote));
    } else if (wrote < 0 && errno != EINTR) {
      return errno;
    } else if (wrote == 0) {
      return EIO;
    }
  }
  return 0;
}

}  // namespace

void reportOnStandardError(std::string_view message) {
  std::string line = "tavrin: ";
  line += message;
  line += '\n';
  static_cast<void>(writeAll(STDERR_FILENO, line));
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
  const int error = writeAll(STDOUT_FILENO, text);
  sigaction(SIGPIPE, &old, nullptr);
  if (error == 0 || error == EPIPE) return 0;
  reportOnStandardError(writeErrorMessage(error));
  return 1;
}

}  // namespace tavrin
