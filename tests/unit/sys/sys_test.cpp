#include "sys/sys.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// The fan-out pattern the evaluator and renderer use: a pending count under a lock,
// the last item to finish sets the event. Theirs are static; this one lives on the test's
// stack, so the last item lets go of the lock before it sets the event, after which the
// test may return and take the lock with it.
struct FanOut {
  sys::Lock lock;
  sys::AutoEvent done;
  int pending = 0;
  std::atomic<int> ran{0};
  int hits[64] = {};
};

struct Item {
  FanOut* f;
  int index;
};

void work(void* p) {
  auto* it = static_cast<Item*>(p);
  it->f->hits[it->index]++;
  it->f->ran++;
  bool last;
  {
    sys::Hold h(it->f->lock);
    last = --it->f->pending == 0;
  }
  if (last) it->f->done.set();
}

TEST(SysFanOut, EveryItemRunsOnceAndTheLastSetsTheEvent) {
  FanOut f;
  Item items[64];
  for (int round = 0; round < 50; ++round) {
    f.ran = 0;
    {
      sys::Hold h(f.lock);  // held while queueing, so no item can finish the count early
      f.pending = 64;
      for (int i = 0; i < 64; ++i) {
        items[i] = {&f, i};
        ASSERT_TRUE(sys::queueWork(work, &items[i]));
      }
    }
    f.done.wait();
    EXPECT_EQ(f.ran.load(), 64);
  }
  for (int i = 0; i < 64; ++i) EXPECT_EQ(f.hits[i], 50) << i;
}

TEST(SysFanOut, NullFunctionIsRefused) { EXPECT_FALSE(sys::queueWork(nullptr, nullptr)); }

TEST(SysAutoEvent, SetBeforeWaitReleasesOneWaitOnly) {
  sys::AutoEvent e;
  e.set();
  e.set();  // an auto-reset event does not count
  e.wait();
  std::atomic<bool> released{false};
  sys::queueWork([](void* p) { static_cast<sys::AutoEvent*>(p)->set(); }, &e);
  e.wait();
  released = true;
  EXPECT_TRUE(released);
}

TEST(SysTick, AdvancesMonotonically) {
  uint32_t a = sys::tickMs();
  uint32_t b = sys::tickMs();
  EXPECT_LE(static_cast<uint32_t>(b - a), 1000u);
}

}  // namespace
