#pragma once

#include <string>

namespace tavrin {

// A date override, "D=" at the start of the command tail: the characters that followed it and
// what the daily page takes from them, worked out once when the options are read.
struct DateOverride {
  // Up to four characters after "D=", never validated: the day key whose lines are listed.
  std::string dateKey;
  // The month whose event file is read: the number that the first two characters begin with,
  // leading blanks skipped, as a table index (the nearest whole number, a half going to the even
  // neighbour); 0 when they begin with no digit.
  int month = 0;
  // How the heading names the day: the first two and the last two characters, joined by "-". A
  // key of one character gives that character twice, the empty key the hyphen alone.
  std::string day;
};

// The override for the characters that followed "D=".
DateOverride readDateOverride(const std::string& dateKey);

}  // namespace tavrin
