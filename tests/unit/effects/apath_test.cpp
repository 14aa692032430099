/*
 * Tests aPath through its public members: evaluation over a table of key sets, sorted insertion,
 * resize, and allocation failure through the replaceable allocate hook. Fill gives each key the
 * three values v, 2v and 3v, so a single expected number checks all three channels of the
 * evaluated PathValue.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "effects/apath.h"

namespace {

struct K {
  double time, value;  // the three values are value, 2 x value, 3 x value
};

// ASSERT_EQ in a void helper returns only from Fill on failure; the calling test goes on with the
// keys added so far.
void Fill(aPath& p, const std::vector<K>& keys) {
  for (const K& k : keys) ASSERT_EQ(p.addKey(k.time, k.value, 2 * k.value, 3 * k.value), 0);
}

struct EvalCase {
  const char* name;
  std::vector<K> keys;  // in the order they are added
  double t;
  double expected;
};

const std::vector<K> kFour = {{0, 1}, {0.5, 3}, {3, 7}, {4, 11}};
const std::vector<K> kFourShuffled = {{3, 7}, {4, 11}, {0.5, 3}, {0, 1}};

// Worked cases: between (0,1) and (0.5,3) at 0.25 gives 1 + 2 x 0.5 = 2; between (3,7) and (4,11)
// at 3.25 gives 8. With equal times at 1 (values 1 then 5), t = 1.5 runs from the later key 5
// towards 9, giving 7.
const EvalCase kEvalCases[] = {
    {"no keys", {}, 1.0, 0},
    {"one key, before it", {{2, 5}}, -10, 5},
    {"one key, after it", {{2, 5}}, 10, 5},
    {"after the last key", kFour, 4.5, 11},
    {"on the last key", kFour, 4, 11},
    {"before the first key", kFour, -1, 1},
    {"midpoint of the first two", kFour, 0.25, 2},
    {"on an inner key", kFour, 3, 7},
    {"inside the third span", kFour, 3.25, 8},
    {"added out of order", kFourShuffled, 0.25, 2},
    {"added out of order, inner span", kFourShuffled, 1.75, 5},
    {"equal times, on them", {{1, 1}, {1, 5}, {2, 9}}, 1, 1},
    {"equal times, after them", {{1, 1}, {1, 5}, {2, 9}}, 1.5, 7},
    {"equal times at the end", {{0, 0}, {2, 4}, {2, 8}}, 1, 2},
    {"NaN reads as the first key", kFour, std::nan(""), 1},
};

TEST(aPathEvaluate, Table) {
  for (const EvalCase& c : kEvalCases) {
    SCOPED_TRACE(c.name);
    aPath p;
    Fill(p, c.keys);
    const PathValue v = p.evaluate(c.t);
    EXPECT_DOUBLE_EQ(v.a, c.expected);
    EXPECT_DOUBLE_EQ(v.b, 2 * c.expected);
    EXPECT_DOUBLE_EQ(v.c, 3 * c.expected);
  }
}

TEST(aPathKeys, StaySortedAndEqualTimesKeepTheirOrder) {
  aPath p;
  EXPECT_STREQ(p.tag, "aPath");
  // Compares all 8 bytes, so the bytes after the name must be zero too.
  EXPECT_EQ(std::memcmp(p.tag, "aPath\0\0\0", 8), 0);
  Fill(p, {{5, 1}, {1, 2}, {3, 3}, {1, 4}, {0, 5}});
  ASSERT_EQ(p.count, 5);
  const double times[] = {0, 1, 1, 3, 5};
  // The two keys at time 1 keep their insertion order: value 2 before 4.
  const double values[] = {5, 2, 4, 3, 1};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(p.keys[i].time, times[i]);
    EXPECT_EQ(p.keys[i].a, values[i]);
  }
}

TEST(aPathKeys, ResizeKeepsTheFirstKeysAndStaysSorted) {
  aPath p;
  Fill(p, {{1, 1}, {2, 2}, {3, 3}});
  ASSERT_EQ(p.resize(2), 0);
  ASSERT_EQ(p.count, 2);
  EXPECT_EQ(p.keys[1].time, 2);
  // New keys are zero; they sort in front, so evaluation still sees an ordered path.
  ASSERT_EQ(p.resize(3), 0);
  EXPECT_EQ(p.keys[0].time, 0);
  EXPECT_EQ(p.keys[0].a, 0);
  // After resize(3) the keys are (0,0), (1,1) and (2,2), so 0.5 lies halfway between 0 and 1.
  EXPECT_DOUBLE_EQ(p.evaluate(0.5).a, 0.5);
  EXPECT_EQ(p.resize(-1), -2);
  EXPECT_EQ(p.count, 3);
  ASSERT_EQ(p.resize(0), 0);
  EXPECT_EQ(p.count, 0);
  EXPECT_EQ(p.keys, nullptr);
  EXPECT_EQ(p.evaluate(1).a, 0);
}

void* NoMemory(size_t, size_t) { return nullptr; }

TEST(aPathKeys, FailedAllocationLeavesThePathAsItWas) {
  aPath p;
  Fill(p, {{0, 1}, {2, 3}});
  const PathKey* before = p.keys;
  // Every allocation now fails; the hook is put back before any check runs.
  aPath::allocate = NoMemory;
  const int added = p.addKey(1, 100, 100, 100);
  const int resized = p.resize(5);
  aPath::allocate = std::calloc;
  EXPECT_EQ(added, -2);
  EXPECT_EQ(resized, -2);
  EXPECT_EQ(p.count, 2);
  EXPECT_EQ(p.keys, before);
  // Halfway between (0,1) and (2,3), showing the old keys are still the ones in use.
  EXPECT_DOUBLE_EQ(p.evaluate(1).a, 2);
}

}  // namespace
