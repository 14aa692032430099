// Host half of the OS layer: standard-library threads behind the same small interface.
#include "sys/sys.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace sys {
namespace {

struct EventState {
  std::mutex m;
  std::condition_variable cv;
  bool signalled = false;
};
static_assert(sizeof(std::mutex) <= 64, "Lock storage too small");
static_assert(sizeof(EventState) <= 128, "AutoEvent storage too small");

// A fixed pool of workers, sized like the system pool would be on a small machine.
class Pool {
 public:
  Pool() {
    unsigned n = std::thread::hardware_concurrency();
    if (n < 2) n = 2;
    for (unsigned i = 0; i < n; ++i) workers_.emplace_back([this] { run(); });
  }
  ~Pool() {
    {
      std::lock_guard<std::mutex> g(m_);
      stop_ = true;
    }
    cv_.notify_all();
    for (auto& t : workers_) t.join();
  }
  void push(WorkFn fn, void* ctx) {
    {
      std::lock_guard<std::mutex> g(m_);
      q_.push_back({fn, ctx});
    }
    cv_.notify_one();
  }

 private:
  struct Item {
    WorkFn fn;
    void* ctx;
  };
  void run() {
    for (;;) {
      Item it;
      {
        std::unique_lock<std::mutex> g(m_);
        cv_.wait(g, [this] { return stop_ || !q_.empty(); });
        if (q_.empty()) return;
        it = q_.front();
        q_.pop_front();
      }
      it.fn(it.ctx);
    }
  }
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<Item> q_;
  bool stop_ = false;
  std::vector<std::thread> workers_;
};

// The host's stand-in for the system's one worker pool of the process.
Pool& pool() {
  static Pool p;
  return p;
}

}  // namespace

Lock::Lock() { new (storage_) std::mutex(); }
Lock::~Lock() { reinterpret_cast<std::mutex*>(storage_)->~mutex(); }
void Lock::enter() { reinterpret_cast<std::mutex*>(storage_)->lock(); }
void Lock::leave() { reinterpret_cast<std::mutex*>(storage_)->unlock(); }

AutoEvent::AutoEvent() { new (storage_) EventState(); }
AutoEvent::~AutoEvent() { reinterpret_cast<EventState*>(storage_)->~EventState(); }
void AutoEvent::set() {
  auto* e = reinterpret_cast<EventState*>(storage_);
  // Notified under the lock: the waiter cannot return, and perhaps destroy the event,
  // before this call is done with the condition variable.
  std::lock_guard<std::mutex> g(e->m);
  e->signalled = true;
  e->cv.notify_one();
}
void AutoEvent::wait() {
  auto* e = reinterpret_cast<EventState*>(storage_);
  std::unique_lock<std::mutex> g(e->m);
  e->cv.wait(g, [e] { return e->signalled; });
  e->signalled = false;
}

bool queueWork(WorkFn fn, void* context) {
  if (!fn) return false;
  pool().push(fn, context);
  return true;
}

uint32_t tickMs() {
  using namespace std::chrono;
  return static_cast<uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void terminate(int code) { std::_Exit(code); }

}  // namespace sys
