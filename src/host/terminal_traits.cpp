#include "host/terminal_traits.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string_view>

namespace tavrin {
namespace {

// Whether a locale name such as "en_GB.UTF-8", "C.utf8" or "UTF-8" has a UTF-8 character set.
bool namesUtf8(std::string_view locale) {
  std::string lowered;
  for (char c : locale) {
    if (c != '-' && c != '_') {
      lowered += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  return lowered.find("utf8") != std::string::npos;
}

}  // namespace

TerminalTraits terminalTraits(const std::vector<std::string>& environment) {
  std::map<std::string, std::string, std::less<>> values;
  for (const std::string& entry : environment) {
    std::size_t equals = entry.find('=');
    if (equals == std::string::npos) continue;
    values[entry.substr(0, equals)] = entry.substr(equals + 1);
  }
  auto value = [&values](std::string_view name) -> std::string {
    auto found = values.find(name);
    return found == values.end() ? std::string() : found->second;
  };
  TerminalTraits traits;
  for (std::string_view name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    std::string locale = value(name);
    if (locale.empty()) continue;
    traits.utf8 = namesUtf8(locale);
    break;
  }
  traits.colour = value("NO_COLOR").empty();
  std::string term = value("TERM");
  traits.placesCursor = !term.empty() && term != "dumb";
  return traits;
}

}  // namespace tavrin
