/*
 * Checks how Tracer::compose turns one hand-placed stream into layered cells of output 0. The
 * tests cover head rows fading in, body rows, eraser rows with a dissolving layer, glowing heads,
 * crossfading rotators, landed and falling letters, and installed name tables. Each test sets
 * Config fields, places a stream with Place, calls compose once and reads the layers back through
 * At. Layer colours are compared as bytes made by Buffer::ColourByte from the stream's green of
 * 0.6 times a curve weight.
 */
#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace {

// Every test gets one output of 10 columns by 40 rows, emptied first, so each active cell comes
// from that test's compose.
class Compose : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Outputs(1, 10, 40);
    Buffers[0]->clearAll();
  }
  // The colour byte of k x w for the stream colour of Place.
  static uint8_t G(float w) { return Buffer::ColourByte(0.6f * w); }
  // Column 3 leaves neighbours on both sides, so a test can check that nothing leaks into column
  // kX + 1.
  static constexpr int kX = 3;
};

TEST_F(Compose, AStreamDrawsHeadBodyAndEraserRows) {
  // Head 20 and tail 8 give the body rows 10..17 between the head rows and the eraser rows.
  Tracer& t = Place(0, kX, 20, 8);
  // headTime 500 is half of the first 1,000-unit row, hence G(0.5). Row 19 at 1,500 is past it and
  // fully lit.
  t.cells[20].headTime = 500;  // the head row fades in during its first row
  t.cells[19].headTime = 1500;
  // tailTime 1,000 puts both eraser layers of row 8 at half weight.
  t.cells[8].tailTime = 1000;
  t.compose();
  // Head rows 18..20.
  EXPECT_EQ(At(kX, 20).count, 1);
  EXPECT_EQ(At(kX, 20).layers[0].green, G(0.5f));
  EXPECT_EQ(At(kX, 19).layers[0].green, G(1));
  // Body rows 10..17, plain glyph of set 1 in the stream colour.
  for (int r = 10; r <= 17; ++r) {
    ASSERT_EQ(At(kX, r).count, 1) << r;
    EXPECT_EQ(At(kX, r).layers[0].name, kDefaultGlyphNames[0][r]);
    EXPECT_EQ(At(kX, r).layers[0].kind, 0);
  }
  // Eraser rows 5..9: plain glyph by EraseCurve, dissolving glyph (set 2) by EraseBlurCurve.
  const Cell& e = At(kX, 8);
  // An eraser row carries two layers: the plain glyph from the first name table, then a kind-1
  // layer from the second table.
  ASSERT_EQ(e.count, 2);
  EXPECT_EQ(e.layers[0].name, kDefaultGlyphNames[0][8]);
  EXPECT_EQ(e.layers[0].green, G(0.5f));
  EXPECT_EQ(e.layers[1].name, kDefaultGlyphNames[1][8]);
  EXPECT_EQ(e.layers[1].green, G(0.5f));
  EXPECT_EQ(e.layers[1].kind, 1);
  // Row 4 lies above the eraser span and row 21 below the head, so neither is drawn.
  EXPECT_EQ(At(kX, 4).active, 0);
  EXPECT_EQ(At(kX, 21).active, 0);
  EXPECT_EQ(At(kX + 1, 15).active, 0);
}

TEST_F(Compose, InvisibleRowsAndRowsOutsideTheGridAreSkipped) {
  // Head 45 lies below the 40-row grid, so all head rows fall off it and only the body and eraser
  // rows can land.
  Tracer& t = Place(0, kX, 45, 30);
  t.cells[35].visible = 0;
  t.compose();
  EXPECT_EQ(At(kX, 35).active, 0);
  EXPECT_EQ(At(kX, 36).active, 1);
  EXPECT_EQ(Buffers[0]->activeCells(), 12);  // eraser and body rows 27..39, without 35
}

TEST_F(Compose, AGlowingHeadGoesFromBlackThroughTheAccentToTheStreamColour) {
  Config.accent_color_g = 0.9f;
  Config.glow_intensity = 0.5f;
  struct Case {
    int headTime;
    float green;  // of the plain layer
    float glow;   // GlowCurve weight of the glow layer
  } cases[] = {
      {450, 0.5f * 0.9f * 0.5f, 0.45f / 0.7f * 0.2f},
      {950, 0.5f * 0.9f * 1.5f, 0.7f},
      {1000, 0.9f, 0.8f},
      {1500, 0.75f, 1},
      {2500, 0.6f, 0},
  };
  for (const Case& c : cases) {
    Buffers[0]->clearAll();
    Tracer& t = Place(0, kX, 20, 2);
    t.glowing = 1;
    t.cells[20].headTime = c.headTime;
    t.compose();
    const Cell& h = At(kX, 20);
    ASSERT_EQ(h.count, 2) << c.headTime;
    // A tolerance of 1.01 absorbs rounding the float product to a byte.
    EXPECT_NEAR(h.layers[0].green, c.green * 255, 1.01) << c.headTime;
    EXPECT_EQ(h.layers[1].name, kDefaultGlyphNames[3][20]);
    EXPECT_EQ(h.layers[1].kind, 1);
    EXPECT_NEAR(h.layers[1].green, 0.6f * c.glow * 0.5f * 255, 1.01) << c.headTime;
  }
  // Without glow intensity there is no glow layer.
  Config.glow_intensity = 0;
  Buffers[0]->clearAll();
  Tracer& t = Place(0, kX, 20, 2);
  t.glowing = 1;
  t.cells[20].headTime = 1000;
  t.compose();
  EXPECT_EQ(At(kX, 20).count, 1);
}

// With simple_erasers only the plain layer remains. tailTime 2,000 weighs 0.5, and 4,001 is past
// the erase span, so row 8 is not drawn at all.
TEST_F(Compose, SimpleErasersFadeOutPlainly) {
  Config.simple_erasers = 1;
  Tracer& t = Place(0, kX, 30, 10);
  t.cells[9].tailTime = 2000;
  t.cells[8].tailTime = 4001;
  t.compose();
  ASSERT_EQ(At(kX, 9).count, 1);
  EXPECT_EQ(At(kX, 9).layers[0].green, G(0.5f));
  EXPECT_EQ(At(kX, 8).active, 0);
}

TEST_F(Compose, RotatorsCrossfadeOverThreeTicks) {
  struct Case {
    bool plain;
    int layers;
  } cases[] = {{false, 4}, {true, 2}};
  for (const Case& c : cases) {
    Config.plain_rotators = c.plain;
    Buffers[0]->clearAll();
    Tracer& t = Place(0, kX, 30, 5);
    t.cells[15].rotator = kRotatorChanging;
    t.cells[15].glyph = 15;
    t.cells[15].next = 40;
    t.cells[16].rotator = kRotatorRest;
    // The clock is 250 units past a multiple of 3,000, so the outgoing glyph 15 weighs
    // RotateCurve(0.25) = 0.75 and the incoming glyph 40 weighs RotateCurve(2.75) = 0.
    Engine.EngineClock = 3000 * 7 + 250;  // s = 0.25
    t.compose();
    const Cell& cell = At(kX, 15);
    // Full rotators draw four layers (two plain glyphs plus their blurred forms from the third
    // table), while plain rotators draw only the two plain ones.
    ASSERT_EQ(cell.count, c.layers);
    EXPECT_EQ(cell.layers[0].name, kDefaultGlyphNames[0][15]);
    EXPECT_EQ(cell.layers[1].name, kDefaultGlyphNames[0][40]);
    if (!c.plain) {
      EXPECT_EQ(cell.layers[0].green, G(0.75f));   // RotateCurve(0.25)
      EXPECT_EQ(cell.layers[1].green, 0);          // RotateCurve(2.75)
      EXPECT_EQ(cell.layers[2].name, kDefaultGlyphNames[2][15]);
      EXPECT_EQ(cell.layers[2].green, G(0.25f));   // RotateBlurCurve(0.25)
      EXPECT_EQ(cell.layers[3].name, kDefaultGlyphNames[2][40]);
      EXPECT_EQ(cell.layers[3].kind, 1);
    } else {
      // The plain crossfade puts the whole weight on the first layer: 0.75 + 0.25 = 1.
      EXPECT_EQ(cell.layers[0].green, G(1.0f));    // 0.75 + 0.25
    }
    EXPECT_EQ(At(kX, 16).count, 1);  // a resting rotator is drawn plainly
  }
}

TEST_F(Compose, CharacterBlurDrawsPlainGlyphsOnPaddedQuads) {
  // char_blur_level 3 turns both body and head layers into kind 1.
  Config.char_blur_level = 3;
  Tracer& t = Place(0, kX, 20, 5);
  t.compose();
  EXPECT_EQ(At(kX, 12).layers[0].kind, 1);
  EXPECT_EQ(At(kX, 20).layers[0].kind, 1);
}

// A landed letter draws at its stop row from the first letter table even though that row is
// invisible. Accent red 1 comes out as byte 255.
TEST_F(Compose, ALetterShowsWhereItLandedAndDissolves) {
  Config.accent_color_r = 1;
  Tracer& t = Place(0, kX, 12, 11);
  t.is_letter = 1;
  t.letter = 'Q';
  t.stop_row = 12;
  t.landed = 1;
  t.cells[12].visible = 0;
  t.compose();
  const Cell& c = At(kX, 12);
  ASSERT_GE(c.count, 1);
  EXPECT_EQ(c.layers[0].name, kDefaultLetterNames[0]['Q']);
  EXPECT_EQ(c.layers[0].red, 255);

  Buffers[0]->clearAll();
  // A dissolve of 0.25 splits the letter into a solid and a dissolving layer, each at half the
  // accent red.
  t.dissolve = 0.25f;
  t.compose();
  ASSERT_GE(At(kX, 12).count, 2);
  EXPECT_EQ(At(kX, 12).layers[0].name, kDefaultLetterNames[0]['Q']);
  EXPECT_EQ(At(kX, 12).layers[0].red, Buffer::ColourByte(0.5f));
  EXPECT_EQ(At(kX, 12).layers[1].name, kDefaultLetterNames[1]['Q']);
  EXPECT_EQ(At(kX, 12).layers[1].red, Buffer::ColourByte(0.5f));
}

TEST_F(Compose, AFallingLetterDrawsItsShapeOverItsTrail) {
  Tracer& t = Place(0, kX, 10, -10);
  t.is_letter = 1;
  t.letter = 'A';
  t.stop_row = 30;
  // On a falling letter's head row the letter shape comes first, then the trail glyph at full
  // stream green.
  t.cells[10].headTime = 1000;  // LetterHeadCurve 1, LetterTrailCurve 1
  t.cells[9].visible = 0;
  t.cells[9].headTime = 2000;
  t.compose();
  const Cell& h = At(kX, 10);
  ASSERT_EQ(h.count, 2);
  EXPECT_EQ(h.layers[0].name, kDefaultLetterNames[0]['A']);
  EXPECT_EQ(h.layers[1].name, kDefaultGlyphNames[0][10]);
  EXPECT_EQ(h.layers[1].green, G(1));
  // Invisible rows still get the letter shape (black here: the curve is 0 at 2).
  EXPECT_EQ(At(kX, 9).count, 1);
  EXPECT_EQ(At(kX, 9).layers[0].name, kDefaultLetterNames[0]['A']);
}

TEST_F(Compose, InstalledNameTablesAreUsed) {
  // The array is static, so it outlives the test body while Hooks points at it. Each name is 5000
  // + 100 × set + glyph, so row 12 of set 0 must read 5012 rather than a default name.
  static uint16_t sets[texname::kGlyphSets][kGlyphCount];
  for (int s = 0; s < texname::kGlyphSets; ++s)
    for (int g = 0; g < kGlyphCount; ++g) sets[s][g] = static_cast<uint16_t>(5000 + 100 * s + g);
  Hooks.glyphSets = sets;
  Tracer& t = Place(0, kX, 20, 5);
  t.compose();
  EXPECT_EQ(At(kX, 12).layers[0].name, 5012);
}

}  // namespace
