/*
 * Tests the extension table through fake lookups. lookupAll counts each name it is asked for and
 * returns real; lookupNone returns null. The tests check how slot numbers map to entry-point names
 * and how an extension string sets availability flags at fixed indices. They also check that
 * advertised extensions fill their slots while every other slot keeps the given stub. stub and
 * real are distinct functions and are compared only by address.
 */
#include "render/glext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace {

void stub() {}
void real() {}
// Keyed by entry-point name; cleared by the test that counts lookups.
std::map<std::string, int> asked;
GlProc lookupAll(const char* name) {
  ++asked[name];
  return &real;
}
GlProc lookupNone(const char*) { return nullptr; }

TEST(GlExt, SlotNamesSitAtTheirNumbers) {
  const struct { int slot; const char* name; } cases[] = {
      {1, "glActiveTextureARB"}, {3, "glMultiTexCoord1dARB"}, {34, "glMultiTexCoord4svARB"},
      {35, "glBlendColorEXT"}, {36, "glBlendEquationEXT"}, {39, "glDrawRangeElementsEXT"},
      {44, "glFogCoordPointerEXT"}, {45, "glSecondaryColor3bEXT"}, {61, "glSecondaryColorPointerEXT"},
      {62, "glCompressedTexImage3DARB"}, {68, "glGetCompressedTexImageARB"},
      {69, "glVertexAttrib1sARB"}, {81, "glVertexAttrib4NubARB"}, {104, "glVertexAttrib4NuivARB"},
      {105, "glVertexAttribPointerARB"}, {130, "glIsProgramARB"}, {131, "glPointParameterfARB"},
      {133, "glBindBufferARB"}, {137, "glBufferDataARB"}, {143, "glGetBufferPointervARB"}};
  // Valid slots run from 1 to kSlotCount, and 0 and 144 give null.
  for (auto c : cases) EXPECT_STREQ(glext::slotName(c.slot), c.name) << c.slot;
  EXPECT_EQ(glext::slotName(0), nullptr);
  EXPECT_EQ(glext::slotName(144), nullptr);
  for (int s = 1; s <= glext::kSlotCount; ++s) {
    ASSERT_NE(glext::slotName(s), nullptr) << s;
    // Each pair is compared once to show that no two slots share a name.
    for (int t = s + 1; t <= glext::kSlotCount; ++t) EXPECT_STRNE(glext::slotName(s), glext::slotName(t));
  }
  EXPECT_STREQ(glext::slotName(glext::kSlotBindBuffer), "glBindBufferARB");
  EXPECT_STREQ(glext::slotName(glext::kSlotDeleteBuffers), "glDeleteBuffersARB");
  EXPECT_STREQ(glext::slotName(glext::kSlotBufferData), "glBufferDataARB");
}

TEST(GlExt, AdvertisedExtensionsFillTheirSlots) {
  ExtensionTable t;
  asked.clear();
  // GL_ARB_multitexture fills slots 1 to 34 and GL_ARB_vertex_buffer_object fills 133 to 143.
  // GL_EXT_bgra has no entry points, so slots 35 to 132 keep the stub.
  ASSERT_TRUE(t.load("GL_EXT_bgra GL_ARB_multitexture GL_ARB_vertex_buffer_object", lookupAll, &stub));
  EXPECT_TRUE(t.isAvailable(glext::ARB_multitexture));
  EXPECT_TRUE(t.isAvailable(glext::ARB_vertex_buffer_object));
  EXPECT_TRUE(t.isAvailable(glext::EXT_bgra));
  EXPECT_FALSE(t.isAvailable(glext::ARB_vertex_program));
  for (int s = 1; s <= 34; ++s) EXPECT_EQ(t.slot(s), &real) << s;
  for (int s = 35; s <= 132; ++s) EXPECT_EQ(t.slot(s), &stub) << s;
  for (int s = 133; s <= 143; ++s) EXPECT_EQ(t.slot(s), &real) << s;
  EXPECT_EQ(asked.size(), 45u);  // 34 + 11 names, each asked once
  // This name belongs to an extension the string lacks, so it is never looked up.
  EXPECT_EQ(asked.count("glLockArraysEXT"), 0u);
}

// The availability indices come in groups of ten with gaps. Each name loaded alone must set
// exactly its own index among 0 to 127.
TEST(GlExt, EveryIndexOfTheTableIsRecognised) {
  const struct { unsigned index; const char* name; } all[] = {
      {1, "GL_ARB_multitexture"}, {11, "GL_ARB_point_parameters"}, {12, "GL_ARB_point_sprite"},
      {21, "GL_ARB_texture_cube_map"}, {22, "GL_EXT_texture_filter_anisotropic"},
      {23, "GL_SGIS_generate_mipmap"}, {24, "GL_ARB_texture_compression"},
      {31, "GL_ARB_texture_env_add"}, {32, "GL_ARB_texture_env_combine"},
      {33, "GL_ARB_texture_env_dot3"}, {41, "GL_ARB_vertex_program"},
      {42, "GL_ARB_vertex_buffer_object"}, {51, "GL_EXT_blend_color"}, {52, "GL_EXT_blend_minmax"},
      {53, "GL_EXT_blend_subtract"}, {54, "GL_NV_blend_square"},
      {61, "GL_EXT_compiled_vertex_array"}, {71, "GL_EXT_draw_range_elements"},
      {81, "GL_EXT_fog_coord"}, {91, "GL_EXT_packed_pixels"}, {92, "GL_EXT_bgra"},
      {93, "GL_EXT_abgr"}, {101, "GL_EXT_secondary_color"}, {102, "GL_EXT_separate_specular_color"}};
  for (auto e : all) {
    ExtensionTable t;
    t.load(e.name, lookupNone, &stub);
    for (unsigned i = 0; i < 128; ++i) EXPECT_EQ(t.isAvailable(i), i == e.index) << e.name << " " << i;
  }
}

TEST(GlExt, WholeNamesOnly) {
  ExtensionTable t;
  // Only whole tokens match, so a name with an added suffix or prefix does not count. Slot 62
  // keeps the stub because the compression extension was not recognised.
  t.load("GL_ARB_texture_compression_bptc GL_NV_vertex_program2 XGL_EXT_abgr", lookupAll, &stub);
  EXPECT_FALSE(t.isAvailable(glext::ARB_texture_compression));
  EXPECT_FALSE(t.isAvailable(glext::EXT_abgr));
  EXPECT_EQ(t.slot(62), &stub);
  EXPECT_TRUE(hasExtension("GL_A GL_B", "GL_B"));
  // hasExtension still finds a later exact token after an earlier token that merely starts with
  // the same text.
  EXPECT_TRUE(hasExtension("GL_Bx GL_B", "GL_B"));
  EXPECT_FALSE(hasExtension("GL_Bx", "GL_B"));
  EXPECT_FALSE(hasExtension(nullptr, "GL_B"));
}

TEST(GlExt, MissingAddressesKeepTheStub) {
  ExtensionTable t;
  t.load("GL_ARB_vertex_buffer_object", lookupNone, &stub);
  // Availability comes from the string alone, even when every lookup fails.
  EXPECT_TRUE(t.isAvailable(glext::ARB_vertex_buffer_object));
  EXPECT_EQ(t.slot(glext::kSlotBindBuffer), &stub);
  ExtensionTable empty;
  // A null string gives an empty extension list and no available indices.
  empty.load(nullptr, lookupAll, &stub);
  EXPECT_STREQ(empty.extensions(), "");
  for (unsigned i = 0; i < 128; ++i) EXPECT_FALSE(empty.isAvailable(i));
}

TEST(GlExt, DisablingHidesAnExtension) {
  ExtensionTable t;
  t.load("GL_ARB_vertex_buffer_object", lookupNone, &stub);
  // In each case, the return value matches what isAvailable reports afterwards.
  EXPECT_FALSE(t.setDisabled(42, 1));
  EXPECT_FALSE(t.isAvailable(42));
  EXPECT_TRUE(t.setDisabled(42, 0x100));  // low byte 0: shown again
  EXPECT_TRUE(t.isAvailable(42));
  // Index 128 is past the table, so it can neither be set nor reported as available.
  EXPECT_FALSE(t.setDisabled(128, 1));
  EXPECT_FALSE(t.isAvailable(128));
  EXPECT_FALSE(t.isAvailable(unsigned(-1)));
}

}  // namespace
