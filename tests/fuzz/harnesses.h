// Fuzz harness bodies: each takes arbitrary bytes, feeds them to one reader of outside
// data the way the program does, exercises what the program then does with the result,
// and checks the promises the reader makes. A broken promise aborts (the fuzzer keeps the
// input); memory errors and undefined behaviour are caught by the sanitizers.
// fuzz_entry.cpp wraps one of them as a libFuzzer target; tests/unit/fuzz replays the
// inputs kept under tests/data/fuzz-regressions/<name>/ through the same functions.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kpfuzz {

int abitmap(const uint8_t* data, size_t size);           // render/abitmap
int edid(const uint8_t* data, size_t size);              // display/edid, display/monitors
int presets(const uint8_t* data, size_t size);           // settings/presets
int config(const uint8_t* data, size_t size);            // settings/config, field_controls
int cmdline_saver(const uint8_t* data, size_t size);     // shell/cmdline
int cmdline_glimmora(const uint8_t* data, size_t size);  // pixelfix/cmdline
int statistics(const uint8_t* data, size_t size);        // stats/statistics, bexlund/settings
int engine(const uint8_t* data, size_t size);            // engine/eval from a damaged Config
int wav(const uint8_t* data, size_t size);               // sound/wav
int http(const uint8_t* data, size_t size);              // online/report
int report_body(const uint8_t* data, size_t size);       // server/body

// A broken promise: say which, then abort so the fuzzer (or the replaying test) stops here.
[[noreturn]] inline void fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", file, line, what);
  std::fflush(stderr);
  std::abort();
}
#define KP_FUZZ_CHECK(cond) \
  ((cond) ? (void)0 : ::kpfuzz::fail(#cond, __FILE__, __LINE__))

// Takes numbers from the front of the input; past its end every number is 0.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : p_(data), n_(size) {}
  uint8_t u8() { return n_ ? (--n_, *p_++) : 0; }
  uint32_t u32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(u8()) << (8 * i);
    return v;
  }
  // Up to `max` bytes; returns how many were taken.
  size_t take(void* out, size_t max) {
    const size_t k = max < n_ ? max : n_;
    if (k) std::memcpy(out, p_, k);
    p_ += k;
    n_ -= k;
    return k;
  }
  const uint8_t* rest() const { return p_; }
  size_t left() const { return n_; }

 private:
  const uint8_t* p_;
  size_t n_;
};

}  // namespace kpfuzz
