// The one work fan-out: every item of a start runs once, with its own number and the
// group's context, and wait() returns only after the last one has finished.
#include "sys/workgroup.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

struct Tally {
  std::atomic<int> runs[sys::WorkGroup::kMaxItems];
  std::atomic<int> finished{0};
};

void countItem(void* context, int item) {
  Tally& t = *static_cast<Tally*>(context);
  t.runs[item].fetch_add(1);
  t.finished.fetch_add(1);
}

TEST(WorkGroup, EveryItemRunsOnceBeforeTheWaitReturns) {
  struct Case {
    int first, count, expected;
  } cases[] = {
      {0, 1, 1},   {0, 3, 3},  {1, 3, 2},   // the caller may keep item 0 for itself
      {0, 64, 64}, {0, 99, 64},              // never more items than slots
      {0, 0, 0},   {2, 2, 0},  {3, 1, 0},   // nothing queued: the wait returns at once
  };
  sys::WorkGroup group;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << ".." << c.count);
    for (int round = 0; round < 20; ++round) {
      Tally tally;
      for (auto& r : tally.runs) r = 0;
      group.start(countItem, &tally, c.first, c.count);
      group.wait();
      ASSERT_EQ(tally.finished.load(), c.expected);
      for (int i = 0; i < sys::WorkGroup::kMaxItems; ++i)
        ASSERT_EQ(tally.runs[i].load(), i >= c.first && i < c.count ? 1 : 0) << "item " << i;
    }
  }
}

}  // namespace
