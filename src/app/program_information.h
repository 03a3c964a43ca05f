#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tavrin {

// The usage text or the version line, when the first argument is exactly "--help" or "-h", or
// "--version"; nullopt otherwise, the tail then being the program's own.
std::optional<std::string> programInformation(const std::vector<std::string>& arguments);

}  // namespace tavrin
