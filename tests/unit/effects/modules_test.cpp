// The screens an effect reports for the trace are those it draws on: over a whole run on
// three screens of code, the screens it names change and the others never do.
#include <cstring>
#include <vector>

#include "effects/modules.h"
#include "effects_fixture.h"

namespace {

const uint16_t (&Names)[texname::kGlyphSets][kGlyphCount] = kDefaultGlyphNames;

class EffectScreens : public EffectsTest {
 protected:
  static void FillCode() {
    for (int k = 0; k < MonitorCount; ++k) {
      Buffers[k]->clearAll();
      for (int y = 0; y < Buffers[k]->rows; ++y)
        for (int x = 0; x < Buffers[k]->columns; ++x)
          Buffers[k]->pushLayer(x, y, Names[0][(x + 2 * y) % 55], 0.4f, 0.4f, 0.4f, 0);
    }
  }
  static std::vector<uint8_t> Picture(int k) {
    const Buffer& b = *Buffers[k];
    const size_t n = size_t(b.columns) * size_t(b.rows) * sizeof(Cell);
    std::vector<uint8_t> v(n);
    std::memcpy(v.data(), b.cells, n);
    return v;
  }
};

TEST_F(EffectScreens, AreTheScreensTheEffectDrawsOn) {
  Config.smallb_bursts = 2;
  Config.drops_number = 2;
  Config.superman_speed = 1000;
  Config.bursts_length = 2000;
  Outputs(3, 30, 12);
  seedRandom(4, 4);
  for (int (*init)() : kModuleInitialisers) init();
  for (int effect : {1, 2, 3, 4, 5, 6, 8}) {
    for (int run = 0; run < 4; ++run) {
      SCOPED_TRACE(testing::Message() << "effect " << effect << " run " << run);
      FillCode();
      startEffect(effect);
      ASSERT_TRUE(effectRunning());
      const uint64_t named = effectScreensOf(effect);
      ASSERT_NE(named, 0u);
      ASSERT_EQ(named >> 3, 0u);
      uint64_t changed = 0;
      for (int step = 0; step < 5000 && effectRunning(); ++step) {
        FillCode();
        std::vector<std::vector<uint8_t>> before;
        for (int k = 0; k < 3; ++k) before.push_back(Picture(k));
        stepEffects(250);
        for (int k = 0; k < 3; ++k)
          if (Picture(k) != before[size_t(k)]) changed |= uint64_t(1) << k;
      }
      ASSERT_FALSE(effectRunning());
      EXPECT_EQ(changed, named);
    }
  }
  // Deja Vu names every screen.
  EXPECT_EQ(effectScreensOf(0), 7u);
}

}  // namespace
