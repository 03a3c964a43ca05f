#pragma once

#include <string>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace tavrin {

// A pseudo-terminal pair for the host's tests: the code under test gets the terminal end, the
// test types into and reads the screen from the controlling end. Both ends are closed on
// destruction; a test may close the controlling end early (and set it to -1) to hang up.
struct PseudoTerminal {
  PseudoTerminal() {
    controller = posix_openpt(O_RDWR | O_NOCTTY);
    if (controller >= 0 && grantpt(controller) == 0 && unlockpt(controller) == 0) {
      terminal = open(ptsname(controller), O_RDWR | O_NOCTTY);
    }
  }
  ~PseudoTerminal() {
    if (terminal >= 0) close(terminal);
    if (controller >= 0) close(controller);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // Both ends are open.
  bool ready() const { return terminal >= 0; }
  // The terminal end's current modes.
  termios modes() const {
    termios current{};
    tcgetattr(terminal, &current);
    return current;
  }
  // Everything written to the terminal end and not read yet; waits up to 200 ms for more.
  std::string drain() const {
    std::string got;
    char buffer[256];
    pollfd readable{controller, POLLIN, 0};
    while (poll(&readable, 1, 200) > 0) {
      const ssize_t n = read(controller, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

  int controller = -1;
  int terminal = -1;
};

}  // namespace tavrin
