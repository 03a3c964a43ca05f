#pragma once

#include <cstdint>

namespace tavrin {

// The program's random generator: a 24-bit state x, stepped as
// x = (x * 16598013 + 12820163) mod 2^24 on each draw.
class RandomGenerator {
 public:
  // The state before seeding.
  static constexpr std::uint32_t kInitialState = 0x050000;

  // Seeds bits 8 to 23 of x from the time of day: T, the seconds since midnight rounded to single
  // precision, is widened to double, and the top two 16-bit words of its bit pattern are XORed.
  // Bits 0 to 7 keep their value. At noon x becomes 0x58E500.
  void seedFromTimeOfDay(int hours, int minutes, int seconds, int hundredths);
  // Steps the state and gives x / 2^24, from 0 up to but not including 1.
  float draw();
  std::uint32_t state() const { return x_; }

 private:
  std::uint32_t x_ = kInitialState;
};

}  // namespace tavrin
