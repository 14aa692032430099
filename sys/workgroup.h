// One fan-out of numbered work items onto the shared worker pool, waited for as a group:
// the evaluator's tracers and the renderer's batch lists, one item per output. The last
// item to finish wakes the waiter; a pool that refuses an item, or an item that finishes
// with nothing pending, ends the program through the fatal path.
#pragma once
#include "sys/sys.h"

namespace sys {

class WorkGroup {
 public:
  using ItemFn = void (*)(void* context, int item);
  // Outputs never exceed the monitors, and every item needs its own slot.
  static constexpr int kMaxItems = 64;

  WorkGroup() = default;
  WorkGroup(const WorkGroup&) = delete;
  WorkGroup& operator=(const WorkGroup&) = delete;

  // Queues fn(context, item) for item = first .. count - 1 (count at most kMaxItems).
  // Items may start at once; the group is held while queueing, so none can end the count
  // before the last one is queued.
  void start(ItemFn fn, void* context, int first, int count);
  // Returns when every item of the last start has finished and let go of the group (it may
  // be freed then); at once when it queued none.
  void wait();

 private:
  struct Slot {
    WorkGroup* group;
    int item;
  };
  static void runSlot(void* slot);
  void finishItem();

  Lock lock_;
  AutoEvent done_;
  ItemFn fn_ = nullptr;
  void* context_ = nullptr;
  int pending_ = 0;   // only inside lock_
  bool queued_ = false;  // the last start queued something: wait() must block
  Slot slots_[kMaxItems] = {};
};

}  // namespace sys
