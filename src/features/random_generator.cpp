#include "features/random_generator.h"

#include <bit>

namespace tavrin {

void RandomGenerator::seedFromTimeOfDay(int hours, int minutes, int seconds, int hundredths) {
  const float hundredthsSinceMidnight =
      static_cast<float>(((hours * 60 + minutes) * 60 + seconds) * 100 + hundredths);
  const float secondsSinceMidnight = hundredthsSinceMidnight / 100.0f;
  const auto pattern = std::bit_cast<std::uint64_t>(static_cast<double>(secondsSinceMidnight));
  const std::uint32_t s = static_cast<std::uint32_t>(((pattern >> 48) ^ (pattern >> 32)) & 0xFFFF);
  x_ = (s << 8) | (x_ & 0xFF);
}

float RandomGenerator::draw() {
  x_ = static_cast<std::uint32_t>((std::uint64_t{x_} * 16598013u + 12820163u) & 0xFFFFFF);
  return static_cast<float>(x_) / 16777216.0f;
}

}  // namespace tavrin
