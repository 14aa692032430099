#include "engine/random.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The generator's published check: seeds 1802 and 9373, 20,000 draws, then six draws
// scaled by 4096 x 4096 are exact integers.
TEST(Random, MatchesThePublishedTestVector) {
  seedRandom(1802, 9373);
  for (int i = 0; i < 20000; ++i) RandomUnit();
  const double expected[] = {6533892, 14220222, 7275067, 6172232, 8354498, 10633180};
  for (double e : expected) EXPECT_EQ(RandomUnit() * 4096.0 * 4096.0, e);
}

TEST(Random, OutOfRangeSeedsFallBackToTheDefaultSeed) {
  // The default seed (i=12, j=34, k=56, l=78) is ij = 1802, kl = 9373.
  float reference[8];
  seedRandom(1802, 9373);
  for (float& r : reference) r = RandomUnit();
  const int bad[][2] = {{-1, 0}, {31329, 0}, {0, 30082}, {0, -5}};
  for (const auto& s : bad) {
    seedRandom(s[0], s[1]);
    for (float r : reference) EXPECT_EQ(RandomUnit(), r) << s[0] << "," << s[1];
  }
}

TEST(Random, UnitValuesStayInRange) {
  seedRandom(0, 0);
  for (int i = 0; i < 100000; ++i) {
    float v = RandomUnit();
    ASSERT_GE(v, 0.0f);
    ASSERT_LT(v, 1.0f);
  }
}

TEST(Random, IntegersStayInRangeForEverySignAndSize) {
  seedRandom(31328, 30081);
  EXPECT_EQ(RandomInt(0), 0);
  const int sizes[] = {1, 2, 3, 55, 100, 16777216, 16777217, 2147483647, -5, -1, -2147483647 - 1};
  for (int n : sizes) {
    const long long m = n < 0 ? -static_cast<long long>(n) : n;
    for (int i = 0; i < 2000; ++i) {
      int v = RandomInt(n);
      ASSERT_GE(v, 0) << n;
      ASSERT_LT(v, m) << n;
    }
  }
}

TEST(Random, NegativeSizesDrawLikeTheirMagnitude) {
  int a[50], b[50];
  seedRandom(17, 4);
  for (int& v : a) v = RandomInt(5);
  seedRandom(17, 4);
  for (int& v : b) v = RandomInt(-5);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(a[i], b[i]);
}

TEST(Random, SmallRangesAreRoughlyUniform) {
  seedRandom(4711, 815);
  int hits[8] = {};
  for (int i = 0; i < 80000; ++i) hits[RandomInt(8)]++;
  for (int h : hits) {
    EXPECT_GT(h, 9400);
    EXPECT_LT(h, 10600);
  }
}

// Streams draw apart from the main generator: drawing from one leaves the main sequence
// as it was (one monitor draws what it always did), a seed gives each stream the same
// numbers every time, and no two streams share a sequence.
TEST(Random, StreamsLeaveTheMainSequenceAloneAndRepeatWithTheSeed) {
  float main[64];
  seedRandom(1802, 9373);
  for (float& v : main) v = RandomUnit();

  float streams[3][64];
  for (int round = 0; round < 2; ++round) {
    seedRandom(1802, 9373);
    for (int i = 0; i < 64; ++i) {
      for (int n = 1; n <= 3; ++n) {
        RandomStreamScope scope(n);
        const float v = RandomUnit();
        if (round == 0) streams[n - 1][i] = v;
        else EXPECT_EQ(v, streams[n - 1][i]) << "stream " << n << " draw " << i;
      }
      EXPECT_EQ(RandomUnit(), main[i]) << "main draw " << i;
    }
  }
  for (int n = 0; n < 3; ++n) {
    EXPECT_NE(std::memcmp(streams[n], main, sizeof main), 0) << n + 1;
    for (int m = n + 1; m < 3; ++m) EXPECT_NE(std::memcmp(streams[n], streams[m], sizeof main), 0);
  }
  {
    RandomStreamScope none(0), outOfRange(kRandomStreams);  // both the main generator
    seedRandom(1802, 9373);
    EXPECT_EQ(RandomUnit(), main[0]);
  }
}

}  // namespace
