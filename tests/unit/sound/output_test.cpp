#include "sound/output.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A device of three buffers whose behaviour each case scripts: it finishes buffers on
// its waits, refuses the n-th submission, or stops finishing after some waits; it can also
// ask the loop to quit from inside a wait, as the window thread would.
struct FakeDevice {
  int refuseAt = -1;         // submission number that fails
  int stallAfterWaits = -1;  // from this wait on, no buffer finishes
  int quitAtWait = -1;
  bool onePerWait = false;   // a busy device: one buffer comes back per wait, never all
  std::atomic<bool>* quit = nullptr;
  int submissions = 0, waits = 0, waitsAfterQuit = 0;
  bool done[3] = {};
  std::vector<int16_t> firstValues;  // what each submitted buffer started with

  OutputDevice device(int16_t* pcm) {
    OutputDevice d;
    d.context = this;
    d.buffers = 3;
    d.frames = 4;
    pcmBase = pcm;
    d.submit = [](void* c, int b) {
      auto& f = *static_cast<FakeDevice*>(c);
      f.firstValues.push_back(f.pcmBase[b * 8]);
      f.done[b] = false;
      return f.submissions++ != f.refuseAt;
    };
    d.finished = [](void* c, int b) { return static_cast<FakeDevice*>(c)->done[b]; };
    d.wait = [](void* c) {
      auto& f = *static_cast<FakeDevice*>(c);
      if (f.quit->load()) ++f.waitsAfterQuit;
      ++f.waits;
      if (f.waits == f.quitAtWait) f.quit->store(true);
      if (f.stallAfterWaits >= 0 && f.waits >= f.stallAfterWaits) return;
      if (f.onePerWait)
        f.done[f.waits % 3] = true;
      else
        for (bool& d : f.done) d = true;
    };
    return d;
  }
  int16_t* pcmBase = nullptr;
};

int16_t Counter;
void countingFill(int16_t* out, size_t frames) {
  ++Counter;
  for (size_t i = 0; i < 2 * frames; ++i) out[i] = Counter;
}

TEST(Output, EndsOnQuitRefusalOrStallAndNeverWaitsPastAQuit) {
  struct Case {
    const char* name;
    int refuseAt, stallAfterWaits, quitAtWait;
    OutputEnd end;
    int submissions;
  };
  const Case cases[] = {
      {"quit", -1, -1, 4, OutputEnd::Quit, 3 + 3 * 3},
      {"refused while priming", 1, -1, 50, OutputEnd::Refused, 2},
      {"refused mid-run", 7, -1, 50, OutputEnd::Refused, 8},
      {"stalled", -1, 3, 50, OutputEnd::Stalled, 3 + 3 * 2},
  };
  for (const Case& c : cases) {
    std::atomic<bool> quit{false};
    FakeDevice f;
    f.refuseAt = c.refuseAt;
    f.stallAfterWaits = c.stallAfterWaits;
    f.quitAtWait = c.quitAtWait;
    f.quit = &quit;
    int16_t pcm[3 * 4 * 2] = {};
    Counter = 0;
    const OutputDevice d = f.device(pcm);
    EXPECT_EQ(runOutput(d, pcm, countingFill, quit, 5), c.end) << c.name;
    EXPECT_EQ(f.submissions, c.submissions) << c.name;
    EXPECT_EQ(f.waitsAfterQuit, 0) << c.name;
    // Every submitted buffer was freshly mixed, in order.
    for (size_t i = 0; i < f.firstValues.size(); ++i) EXPECT_EQ(f.firstValues[i], int16_t(i + 1)) << c.name;
  }
}

TEST(Output, QuitBeforeStartStillPrimesOnceAndReturns) {
  std::atomic<bool> quit{true};
  FakeDevice f;
  f.quit = &quit;
  int16_t pcm[3 * 4 * 2] = {};
  const OutputDevice d = f.device(pcm);
  EXPECT_EQ(runOutput(d, pcm, countingFill, quit, 5), OutputEnd::Quit);
  EXPECT_EQ(f.waits, 0);
}

TEST(Output, CountsTheWakeUpsThatFindTheDeviceRunDry) {
  struct Case {
    const char* name;
    bool onePerWait;
    uint32_t underruns;
  };
  // Quit comes on the 6th wait, so five wake-ups look at the buffers.
  const Case cases[] = {{"every buffer back at each wake-up", false, 5},
                        {"one buffer back at a time", true, 0}};
  for (const Case& c : cases) {
    std::atomic<bool> quit{false};
    std::atomic<uint32_t> underruns{0};
    FakeDevice f;
    f.quit = &quit;
    f.quitAtWait = 6;
    f.onePerWait = c.onePerWait;
    int16_t pcm[3 * 4 * 2] = {};
    OutputDevice d = f.device(pcm);
    d.underruns = &underruns;
    EXPECT_EQ(runOutput(d, pcm, countingFill, quit, 5), OutputEnd::Quit) << c.name;
    EXPECT_EQ(underruns.load(), c.underruns) << c.name;
  }
}

}  // namespace
