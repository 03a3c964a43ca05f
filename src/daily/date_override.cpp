#include "daily/date_override.h"

#include <cmath>

#include "base/number_text.h"

namespace tavrin {

DateOverride readDateOverride(const std::string& dateKey) {
  DateOverride parsed;
  parsed.dateKey = dateKey;
  // Two characters hold at most a two-digit number, so the index always fits an int.
  parsed.month = static_cast<int>(std::nearbyint(numericValue(dateKey.substr(0, 2))));
  const std::string last = dateKey.size() > 2 ? dateKey.substr(dateKey.size() - 2) : dateKey;
  parsed.day = dateKey.substr(0, 2) + "-" + last;
  return parsed;
}

}  // namespace tavrin
