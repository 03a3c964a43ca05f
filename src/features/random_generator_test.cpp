#include "features/random_generator.h"

#include <set>

#include <gtest/gtest.h>

#include "features/feature_rotation.h"

namespace tavrin {
namespace {

TEST(RandomGeneratorTest, SeedsBitsEightToTwentyThreeFromTheTimeOfDay) {
  struct Case {
    int hours, minutes, seconds, hundredths;
    std::uint32_t state;
  };
  // Expected states worked out by hand from the bit patterns of T as a double.
  const Case cases[] = {
      {12, 0, 0, 0, 0x58E500},     // T = 43200: 40E5 XOR 1800
      {0, 0, 0, 0, 0x000000},      // T = 0: all bits clear
      {0, 0, 0, 1, 0x456500},      // T = 0.01 in single precision
      {23, 59, 59, 99, 0x570A00},  // T = 86399.99 in single precision
  };
  for (const Case& c : cases) {
    RandomGenerator random;
    EXPECT_EQ(random.state(), 327680u);
    random.seedFromTimeOfDay(c.hours, c.minutes, c.seconds, c.hundredths);
    EXPECT_EQ(random.state(), c.state)
        << c.hours << ":" << c.minutes << ":" << c.seconds << "." << c.hundredths;
  }
}

TEST(RandomGeneratorTest, DrawStepsTheStateAndSeedingKeepsTheLowByte) {
  RandomGenerator random;
  random.seedFromTimeOfDay(12, 0, 0, 0);
  EXPECT_EQ(random.state(), 5825792u);
  // (5825792 * 16598013 + 12820163) mod 2^24
  EXPECT_FLOAT_EQ(random.draw(), 9236419.0f / 16777216.0f);
  EXPECT_EQ(random.state(), 9236419u);
  random.seedFromTimeOfDay(12, 0, 0, 0);
  EXPECT_EQ(random.state(), 0x58E500u | (9236419u & 0xFFu));
}

TEST(RandomChoiceTest, RrAtNoonGivesListNine) {
  RandomGenerator random;
  random.seedFromTimeOfDay(12, 0, 0, 0);
  // int(9236419 / 2^24 * 15) + 1
  EXPECT_EQ(chooseFeatureIndex("RR", random), 9);
}

TEST(RandomChoiceTest, EverySecondOfTheDayGivesOneToFifteenNeverSixteen) {
  std::set<int> seen;
  for (int second = 0; second < 24 * 60 * 60; ++second) {
    RandomGenerator random;
    random.seedFromTimeOfDay(second / 3600, second / 60 % 60, second % 60, 0);
    const int featureIndex = chooseFeatureIndex("RR", random);
    ASSERT_GE(featureIndex, 1) << second;
    ASSERT_LE(featureIndex, 15) << second;
    seen.insert(featureIndex);
  }
  EXPECT_EQ(seen.size(), 15u);
}

}  // namespace
}  // namespace tavrin
