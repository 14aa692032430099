/*
 * Primes every device buffer, then after each wait refills and resubmits the buffers that have
 * finished. A refused submit ends the loop with Refused, and stalledWaits waits in a row without a
 * finished buffer end it with Stalled.
 */
#include "sound/output.h"

namespace {

bool refill(const OutputDevice& d, int16_t* pcm, void (*fill)(int16_t*, size_t), int b) {
  // Buffer b's slice starts b x frames x 2 interleaved values in: for example, 4096 for b 2 of
  // 1024 frames.
  fill(pcm + size_t(b) * d.frames * 2, d.frames);
  return d.submit(d.context, b);
}

}  // namespace

OutputEnd runOutput(const OutputDevice& d, int16_t* pcm, void (*fill)(int16_t*, size_t),
                    const std::atomic<bool>& quit, int stalledWaits) {
  for (int b = 0; b < d.buffers; ++b)
    if (!refill(d, pcm, fill, b)) return OutputEnd::Refused;
  int idle = 0;
  while (!quit.load()) {
    d.wait(d.context);
    int finished = 0;
    for (int b = 0; b < d.buffers && !quit.load(); ++b) {
      if (!d.finished(d.context, b)) continue;
      ++finished;
      if (!refill(d, pcm, fill, b)) return OutputEnd::Refused;
    }
    const bool progress = finished > 0;
    if (finished == d.buffers && d.underruns) d.underruns->fetch_add(1);
    idle = progress ? 0 : idle + 1;
    if (idle >= stalledWaits) return OutputEnd::Stalled;
  }
  return OutputEnd::Quit;
}
