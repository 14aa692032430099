// The thin operating-system layer the portable core uses: a lock, an auto-reset event,
// a work-item fan-out onto the system's thread pool and a millisecond tick source.
// On Windows these are critical sections, events, QueueUserWorkItem and the performance
// counter; on the host they are built from the standard library.
#pragma once
#include <cstdint>

namespace sys {

// A non-recursive mutual-exclusion lock (a critical section on Windows).
class Lock {
 public:
  Lock();
  ~Lock();
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  void enter();
  void leave();

 private:
  alignas(16) unsigned char storage_[64];
};

// Holds a Lock for the life of a scope.
class Hold {
 public:
  explicit Hold(Lock& l) : l_(l) { l_.enter(); }
  ~Hold() { l_.leave(); }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  Lock& l_;
};

// An auto-reset event: set() releases exactly one wait(), or the next one to come.
class AutoEvent {
 public:
  AutoEvent();
  ~AutoEvent();
  AutoEvent(const AutoEvent&) = delete;
  AutoEvent& operator=(const AutoEvent&) = delete;
  void set();
  void wait();

 private:
  alignas(16) unsigned char storage_[128];
};

using WorkFn = void (*)(void* context);

// Queues fn(context) on the shared worker pool. Returns false when it cannot be queued.
bool queueWork(WorkFn fn, void* context);

// Milliseconds since an arbitrary start; wraps like GetTickCount.
uint32_t tickMs();

// Ends the process at once with the given code, without any message or clean-up.
[[noreturn]] void terminate(int code);

}  // namespace sys
