// The usage statistics as the registry holds them: every value of any kind and length,
// read through the settings library, a run's figures added, saved back and read again.
#include <cmath>
#include <cstring>
#include <string>

#include "bexlund/settings.h"
#include "stats/statistics.h"
#include "tests/fuzz/harnesses.h"
#include "tests/unit/bexlund/memory_store.h"

namespace kpfuzz {

namespace {

using namespace Bexlund::Settings;

struct MemoryStatistics : StatisticsSettings {
  MemoryBexStore store{group};
};

const char16_t* const kNames[] = {u"hash",         u"fps",           u"run time",
                                  u"cpu time",     u"kernel time",   u"memory peak",
                                  u"starts",       u"starts setup",  u"starts preview",
                                  u"last nx",      u"last ny",       u"peak textures",
                                  u"peak threads", u"GPU",           u"OpenGL"};

bool goodFigure(double v) { return std::isfinite(v) && v >= 0 && v <= 1e15; }

bool terminated(const char* text, size_t size) { return std::memchr(text, 0, size) != nullptr; }

void checkLoaded(const UsageStatistics& s) {
  KP_FUZZ_CHECK(s.hash <= 0xFFFFFFu);
  KP_FUZZ_CHECK(goodFigure(s.fps) && goodFigure(s.run_time) && goodFigure(s.cpu_time) &&
                goodFigure(s.kernel_time));
  KP_FUZZ_CHECK(terminated(s.gpu, sizeof s.gpu) && terminated(s.opengl, sizeof s.opengl));
}

}  // namespace

int statistics(const uint8_t* data, size_t size) {
  Bytes in(data, size);
  MemoryStatistics a;
  for (const char16_t* name : kNames) {
    const uint8_t kind = in.u8();
    if (kind >= 4) continue;  // not stored
    std::vector<uint8_t> bytes(in.u8());
    bytes.resize(in.take(bytes.data(), bytes.size()));
    a.store.put(name, kind, bytes.data(), bytes.size());
  }
  UsageStatistics s;
  a.load(s);
  checkLoaded(s);

  // This run's figures.
  s.starts += 1;
  recordPeaks(s, in.u8(), 0);
  ProcessFigures f;
  f.memory_known = true;
  f.peak_commit_bytes = uint64_t(in.u32()) << 12;
  f.times_known = true;
  f.created = uint64_t(in.u32()) << 16;
  f.now = uint64_t(in.u32()) << 16;
  f.user = uint64_t(in.u32()) << 8;
  f.kernel = uint64_t(in.u32()) << 8;
  f.processors = in.u8();
  addExitFigures(s, f);
  checkLoaded(s);
  a.save(s);

  // Every value is written back in its proper form and reads back as it was saved.
  MemoryStatistics b;
  b.store.values = a.store.values;
  UsageStatistics r;
  b.load(r);
  checkLoaded(r);
  KP_FUZZ_CHECK(r.starts == a.starts.value && r.hash == a.hash.value);
  KP_FUZZ_CHECK(r.run_time == a.run_time.value && r.fps == a.fps.value);
  KP_FUZZ_CHECK(r.peak_threads == a.peak_threads.value);
  KP_FUZZ_CHECK(std::string(r.gpu) == a.gpu.value.substr(0, sizeof r.gpu - 1).c_str());

  // The number readers on whatever text is left.
  std::u16string text;
  while (in.left() >= 2) text.push_back(char16_t(in.u8() | in.u8() << 8));
  uint32_t u;
  if (parse_uint(text.c_str(), &u)) KP_FUZZ_CHECK(!text.empty());
  double d;
  parse_double(text.c_str(), &d);
  return 0;
}

}  // namespace kpfuzz
