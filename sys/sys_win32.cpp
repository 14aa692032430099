// Windows half of the OS layer: exactly the kernel objects the program is built on.
#include "sys/sys.h"

#include "sys/fatal.h"

#include <windows.h>

#include <new>

namespace sys {
namespace {
static_assert(sizeof(CRITICAL_SECTION) <= 64, "Lock storage too small");
static_assert(sizeof(HANDLE) <= 128, "AutoEvent storage too small");

struct Work {
  WorkFn fn;
  void* ctx;
};

DWORD WINAPI runWork(LPVOID p) {
  Work w = *static_cast<Work*>(p);
  HeapFree(GetProcessHeap(), 0, p);
  w.fn(w.ctx);
  return 0;
}
}  // namespace

Lock::Lock() { InitializeCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_)); }
Lock::~Lock() { DeleteCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_)); }
void Lock::enter() { EnterCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_)); }
void Lock::leave() { LeaveCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_)); }

AutoEvent::AutoEvent() {
  HANDLE h = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (!h) fatal(FatalSite::kEventCreate);
  *reinterpret_cast<HANDLE*>(storage_) = h;
}
AutoEvent::~AutoEvent() { CloseHandle(*reinterpret_cast<HANDLE*>(storage_)); }
void AutoEvent::set() { SetEvent(*reinterpret_cast<HANDLE*>(storage_)); }
void AutoEvent::wait() { WaitForSingleObject(*reinterpret_cast<HANDLE*>(storage_), INFINITE); }

bool queueWork(WorkFn fn, void* context) {
  if (!fn) return false;
  // The pool passes one pointer; the pair lives on the heap until the item starts.
  auto* w = static_cast<Work*>(HeapAlloc(GetProcessHeap(), 0, sizeof(Work)));
  if (!w) return false;
  w->fn = fn;
  w->ctx = context;
  if (!QueueUserWorkItem(runWork, w, WT_EXECUTEDEFAULT)) {
    HeapFree(GetProcessHeap(), 0, w);
    return false;
  }
  return true;
}

// From the performance counter: GetTickCount moves in steps of 10 to 16 ms on Windows, and
// under Wine it can lag a busy thread by about as much, which is more than a frame's pacing
// can afford.
uint32_t tickMs() {
  static const LONGLONG frequency = [] {
    LARGE_INTEGER f;
    return QueryPerformanceFrequency(&f) ? f.QuadPart : 0;
  }();
  LARGE_INTEGER c;
  if (frequency <= 0 || !QueryPerformanceCounter(&c)) return GetTickCount();
  // Whole seconds and the rest apart, so the product cannot overflow.
  return uint32_t(c.QuadPart / frequency * 1000 + c.QuadPart % frequency * 1000 / frequency);
}

void terminate(int code) { ExitProcess(static_cast<UINT>(code)); }

}  // namespace sys
