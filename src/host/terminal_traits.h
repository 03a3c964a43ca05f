#pragma once

#include <string>
#include <vector>

namespace tavrin {

// What the environment says about the terminal the program talks to.
struct TerminalTraits {
  // LC_ALL, else LC_CTYPE, else LANG (the first that is set and not empty) names a UTF-8
  // character set. With none set the locale is "C", which is not.
  bool utf8 = false;
  // NO_COLOR is unset or empty.
  bool colour = true;
  // TERM is set, not empty and not "dumb": the terminal can place its cursor.
  bool placesCursor = false;
};

// Reads the traits from NAME=value entries; a later entry of a name wins, as getenv would not,
// but a process environment holds each name once.
TerminalTraits terminalTraits(const std::vector<std::string>& environment);

}  // namespace tavrin
