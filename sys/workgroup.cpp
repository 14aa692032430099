#include "sys/workgroup.h"

#include "sys/fatal.h"

namespace sys {
namespace {
[[noreturn]] void brokenFanOut() {
  fatal(FatalSite::kWorkFanOut);
}
}  // namespace

void WorkGroup::start(ItemFn fn, void* context, int first, int count) {
  if (first < 0) first = 0;
  if (count > kMaxItems) count = kMaxItems;
  queued_ = count > first;
  if (!queued_) return;
  Hold hold(lock_);
  fn_ = fn;
  context_ = context;
  for (int i = first; i < count; ++i) {
    slots_[i] = Slot{this, i};
    if (!queueWork(runSlot, &slots_[i])) brokenFanOut();
    ++pending_;
  }
}

void WorkGroup::wait() {
  if (!queued_) return;
  queued_ = false;
  done_.wait();
  // The last item wakes this wait while it still holds the lock: once the lock is ours it
  // has let go of it, and the group may be freed (the renderer ending after a frame freed it
  // under the worker's unlock).
  Hold settled(lock_);
}

void WorkGroup::runSlot(void* p) {
  const Slot& slot = *static_cast<const Slot*>(p);
  WorkGroup& group = *slot.group;
  group.fn_(group.context_, slot.item);
  group.finishItem();
}

void WorkGroup::finishItem() {
  Hold hold(lock_);
  // A finished item with nothing pending means the bookkeeping is broken; nothing drawn or
  // computed from here on could be trusted.
  if (pending_ == 0) brokenFanOut();
  if (--pending_ == 0) done_.set();
}

}  // namespace sys
