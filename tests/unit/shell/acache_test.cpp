/*
 * Exercises aCache, a fixed-capacity table kept sorted by key whose entries hold pointers in
 * numbered slots and a use score. When the table is full, inserting a key drops the least-used
 * entry.
 */
#include "shell/acache.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records each key passed to the onEvict hook, in order, so the tests can see which entries
// eviction, remove and clear went through.
class Recording : public aCache {
 public:
  using aCache::aCache;
  std::vector<uint32_t> evicted;

 protected:
  void onEvict(Entry& e) override { evicted.push_back(e.key); }
};

TEST(ACache, KeepsKeysSortedAndFindsThem) {
  aCache c(8);
  for (uint32_t k : {50u, 10u, 30u, 20u, 40u}) EXPECT_TRUE(c.insert(k));
  EXPECT_FALSE(c.insert(30));
  ASSERT_EQ(c.count(), 5);
  for (int i = 1; i < c.count(); ++i) EXPECT_LT(c.at(i - 1).key, c.at(i).key);
  int a = 1, b = 2;
  // set returns the pointer it replaced, which is nullptr the first time, and the slots of one key
  // are independent.
  EXPECT_EQ(c.set(30, 0, &a), nullptr);
  EXPECT_EQ(c.set(30, 0, &b), &a);
  EXPECT_EQ(c.set(30, 1, &a), nullptr);
  EXPECT_EQ(c.get(30, 0), &b);
  EXPECT_EQ(c.get(30, 1), &a);
  EXPECT_EQ(c.get(30, 2), nullptr);
  EXPECT_EQ(c.get(31, 0), nullptr);
  EXPECT_EQ(c.set(31, 0, &a), nullptr);  // absent keys stay absent
  EXPECT_EQ(c.count(), 5);
}

TEST(ACache, FullTableEvictsTheLeastUsed) {
  Recording c(3);
  c.insert(1); c.insert(2); c.insert(3);
  int x = 0;
  // Reads and writes both count as use, so after these three calls key 2 is the only entry never
  // touched.
  c.get(1, 0); c.get(1, 0); c.set(3, 0, &x);  // 2 is left the least used
  EXPECT_TRUE(c.insert(4));
  ASSERT_EQ(c.evicted.size(), 1u);
  EXPECT_EQ(c.evicted[0], 2u);
  EXPECT_EQ(c.count(), 3);
  EXPECT_EQ(c.at(0).key, 1u);
  EXPECT_EQ(c.at(1).key, 3u);
  EXPECT_EQ(c.at(2).key, 4u);
  EXPECT_EQ(c.get(3, 0), &x);
  EXPECT_EQ(c.get(4, 0), nullptr);
}

TEST(ACache, RemoveAndClearCallTheHook) {
  Recording c(4);
  c.insert(7); c.insert(8); c.insert(9);
  c.remove(8);
  c.remove(100);
  EXPECT_EQ(c.count(), 2);
  EXPECT_EQ(c.at(1).key, 9u);
  c.clear();
  EXPECT_EQ(c.count(), 0);
  // remove(100) calls no hook. clear then evicts the remaining entries in key order, 7 before 9.
  EXPECT_EQ(c.evicted, (std::vector<uint32_t>{8, 7, 9}));
}

TEST(ACache, HeavilyUsedEntrySurvivesLongRuns) {
  // A string read every frame for days must keep the top score instead of wrapping.
  Recording c(2);
  c.insert(1); c.insert(2);
  // 20,000,000 is more than 2^24 = 16,777,216, and key 1 must still outrank the untouched key 2
  // afterwards.
  for (int i = 0; i < 20000000; ++i) c.get(1, 0);
  c.insert(3);
  ASSERT_EQ(c.evicted.size(), 1u);
  EXPECT_EQ(c.evicted[0], 2u);
}

}  // namespace
