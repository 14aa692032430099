/*
 * Fills a context's extension table from the driver's extension string and an entry-point lookup.
 * load copies the string and sets a flag for each known extension named in it as a whole word.
 * Then, for each group whose extension is flagged and not disabled, it fetches the group's slot
 * names through the lookup. Every slot starts as the stub and keeps it unless the lookup gives a
 * usable address. isAvailable and setDisabled read and set per-index flags that load clears, so a
 * disable must be set again after each load.
 */
#include "render/glext.h"

#include <cstdlib>
#include <cstring>

namespace glext {
namespace {

// Slot s is kSlotNames[s - 1]. kFetchOrder's bounds and the range comments point into this order,
// so inserting a name shifts every later slot and those bounds must move with it.
const char* const kSlotNames[kSlotCount] = {
    // 1-34 GL_ARB_multitexture
    "glActiveTextureARB", "glClientActiveTextureARB",
    "glMultiTexCoord1dARB", "glMultiTexCoord1dvARB", "glMultiTexCoord1fARB", "glMultiTexCoord1fvARB",
    "glMultiTexCoord1iARB", "glMultiTexCoord1ivARB", "glMultiTexCoord1sARB", "glMultiTexCoord1svARB",
    "glMultiTexCoord2dARB", "glMultiTexCoord2dvARB", "glMultiTexCoord2fARB", "glMultiTexCoord2fvARB",
    "glMultiTexCoord2iARB", "glMultiTexCoord2ivARB", "glMultiTexCoord2sARB", "glMultiTexCoord2svARB",
    "glMultiTexCoord3dARB", "glMultiTexCoord3dvARB", "glMultiTexCoord3fARB", "glMultiTexCoord3fvARB",
    "glMultiTexCoord3iARB", "glMultiTexCoord3ivARB", "glMultiTexCoord3sARB", "glMultiTexCoord3svARB",
    "glMultiTexCoord4dARB", "glMultiTexCoord4dvARB", "glMultiTexCoord4fARB", "glMultiTexCoord4fvARB",
    "glMultiTexCoord4iARB", "glMultiTexCoord4ivARB", "glMultiTexCoord4sARB", "glMultiTexCoord4svARB",
    // 35 blend_color, 36 blend_minmax
    "glBlendColorEXT", "glBlendEquationEXT",
    // 37-38 compiled_vertex_array
    "glLockArraysEXT", "glUnlockArraysEXT",
    // 39 draw_range_elements
    "glDrawRangeElementsEXT",
    // 40-44 fog_coord
    "glFogCoordfEXT", "glFogCoordfvEXT", "glFogCoorddEXT", "glFogCoorddvEXT", "glFogCoordPointerEXT",
    // 45-61 secondary_color
    "glSecondaryColor3bEXT", "glSecondaryColor3bvEXT", "glSecondaryColor3dEXT", "glSecondaryColor3dvEXT",
    "glSecondaryColor3fEXT", "glSecondaryColor3fvEXT", "glSecondaryColor3iEXT", "glSecondaryColor3ivEXT",
    "glSecondaryColor3sEXT", "glSecondaryColor3svEXT", "glSecondaryColor3ubEXT", "glSecondaryColor3ubvEXT",
    "glSecondaryColor3uiEXT", "glSecondaryColor3uivEXT", "glSecondaryColor3usEXT", "glSecondaryColor3usvEXT",
    "glSecondaryColorPointerEXT",
    // 62-68 texture_compression
    "glCompressedTexImage3DARB", "glCompressedTexImage2DARB", "glCompressedTexImage1DARB",
    "glCompressedTexSubImage3DARB", "glCompressedTexSubImage2DARB", "glCompressedTexSubImage1DARB",
    "glGetCompressedTexImageARB",
    // 69-130 vertex_program
    "glVertexAttrib1sARB", "glVertexAttrib1fARB", "glVertexAttrib1dARB",
    "glVertexAttrib2sARB", "glVertexAttrib2fARB", "glVertexAttrib2dARB",
    "glVertexAttrib3sARB", "glVertexAttrib3fARB", "glVertexAttrib3dARB",
    "glVertexAttrib4sARB", "glVertexAttrib4fARB", "glVertexAttrib4dARB", "glVertexAttrib4NubARB",
    "glVertexAttrib1svARB", "glVertexAttrib1fvARB", "glVertexAttrib1dvARB",
    "glVertexAttrib2svARB", "glVertexAttrib2fvARB", "glVertexAttrib2dvARB",
    "glVertexAttrib3svARB", "glVertexAttrib3fvARB", "glVertexAttrib3dvARB",
    "glVertexAttrib4bvARB", "glVertexAttrib4svARB", "glVertexAttrib4ivARB", "glVertexAttrib4ubvARB",
    "glVertexAttrib4usvARB", "glVertexAttrib4uivARB", "glVertexAttrib4fvARB", "glVertexAttrib4dvARB",
    "glVertexAttrib4NbvARB", "glVertexAttrib4NsvARB", "glVertexAttrib4NivARB", "glVertexAttrib4NubvARB",
    "glVertexAttrib4NusvARB", "glVertexAttrib4NuivARB",
    "glVertexAttribPointerARB", "glEnableVertexAttribArrayARB", "glDisableVertexAttribArrayARB",
    "glProgramStringARB", "glBindProgramARB", "glDeleteProgramsARB", "glGenProgramsARB",
    "glProgramEnvParameter4dARB", "glProgramEnvParameter4dvARB",
    "glProgramEnvParameter4fARB", "glProgramEnvParameter4fvARB",
    "glProgramLocalParameter4dARB", "glProgramLocalParameter4dvARB",
    "glProgramLocalParameter4fARB", "glProgramLocalParameter4fvARB",
    "glGetProgramEnvParameterdvARB", "glGetProgramEnvParameterfvARB",
    "glGetProgramLocalParameterdvARB", "glGetProgramLocalParameterfvARB",
    "glGetProgramivARB", "glGetProgramStringARB",
    "glGetVertexAttribdvARB", "glGetVertexAttribfvARB", "glGetVertexAttribivARB",
    "glGetVertexAttribPointervARB", "glIsProgramARB",
    // 131-132 point_parameters
    "glPointParameterfARB", "glPointParameterfvARB",
    // 133-143 vertex_buffer_object
    "glBindBufferARB", "glDeleteBuffersARB", "glGenBuffersARB", "glIsBufferARB", "glBufferDataARB",
    "glBufferSubDataARB", "glGetBufferSubDataARB", "glMapBufferARB", "glUnmapBufferARB",
    "glGetBufferParameterivARB", "glGetBufferPointervARB",
};

// Pairs an index into the available flags with the whole extension name that sets it.
struct Known {
  unsigned index;
  const char* name;
};

// In the order the string is searched.
const Known kSearchOrder[] = {
    {ARB_multitexture, "GL_ARB_multitexture"},
    {ARB_point_parameters, "GL_ARB_point_parameters"},
    {ARB_point_sprite, "GL_ARB_point_sprite"},
    {ARB_texture_cube_map, "GL_ARB_texture_cube_map"},
    {ARB_texture_env_add, "GL_ARB_texture_env_add"},
    {ARB_texture_env_combine, "GL_ARB_texture_env_combine"},
    {ARB_texture_env_dot3, "GL_ARB_texture_env_dot3"},
    {ARB_texture_compression, "GL_ARB_texture_compression"},
    {ARB_vertex_program, "GL_ARB_vertex_program"},
    {ARB_vertex_buffer_object, "GL_ARB_vertex_buffer_object"},
    {SGIS_generate_mipmap, "GL_SGIS_generate_mipmap"},
    {EXT_texture_filter_anisotropic, "GL_EXT_texture_filter_anisotropic"},
    {EXT_blend_color, "GL_EXT_blend_color"},
    {EXT_blend_minmax, "GL_EXT_blend_minmax"},
    {EXT_blend_subtract, "GL_EXT_blend_subtract"},
    {EXT_compiled_vertex_array, "GL_EXT_compiled_vertex_array"},
    {EXT_draw_range_elements, "GL_EXT_draw_range_elements"},
    {EXT_fog_coord, "GL_EXT_fog_coord"},
    {EXT_packed_pixels, "GL_EXT_packed_pixels"},
    {EXT_bgra, "GL_EXT_bgra"},
    {EXT_abgr, "GL_EXT_abgr"},
    {EXT_secondary_color, "GL_EXT_secondary_color"},
    {EXT_separate_specular_color, "GL_EXT_separate_specular_color"},
    {NV_blend_square, "GL_NV_blend_square"},
};

// The slots fetched only when that extension is available: {EXT_fog_coord, 40, 44} fetches
// kSlotNames[39] through [43], five names.
struct Group {
  unsigned index;
  int first, last;  // slots, 1-based, inclusive
};

// In the order the entry points are fetched.
const Group kFetchOrder[] = {
    {ARB_multitexture, 1, 34},      {EXT_blend_color, 35, 35},
    {EXT_blend_minmax, 36, 36},     {EXT_compiled_vertex_array, 37, 38},
    {EXT_draw_range_elements, 39, 39}, {EXT_fog_coord, 40, 44},
    {EXT_secondary_color, 45, 61},  {ARB_texture_compression, 62, 68},
    {ARB_vertex_program, 69, 130},  {ARB_point_parameters, 131, 132},
    {ARB_vertex_buffer_object, 133, 143},
};

}  // namespace

// Zero, 1, 2, 3 and -1 count as no entry point, so load keeps the stub for them.
bool usableAddress(GlProc p) {
  intptr_t v = reinterpret_cast<intptr_t>(p);
  return !(v == 0 || v == 1 || v == 2 || v == 3 || v == -1);
}

// Maps a 1-based slot to its name: 1 gives glActiveTextureARB, while 0 or anything past kSlotCount
// gives null.
const char* slotName(int slot) {
  return (slot >= 1 && slot <= kSlotCount) ? kSlotNames[slot - 1] : nullptr;
}

}  // namespace glext

// Steps through each strstr hit and accepts one bounded by the string's start or a space and by
// its end or a space. Searching GL_EXT_bgra in "GL_EXT_bgra_x GL_EXT_bgra": the hit at 0 is
// followed by '_' and fails, the search resumes n characters on, and the hit at 14 follows a space
// and ends the string, so the result is true. Null inputs and an empty name give false.
bool hasExtension(const char* extensions, const char* name) {
  if (!extensions || !name || !*name) return false;
  const size_t n = std::strlen(name);
  for (const char* p = extensions; (p = std::strstr(p, name)) != nullptr; p += n) {
    const bool startOk = p == extensions || p[-1] == ' ';
    const bool endOk = p[n] == '\0' || p[n] == ' ';
    if (startOk && endOk) return true;
  }
  return false;
}

// Frees the copy made by load; freeing null does nothing, so a table that was never loaded is
// destroyed without harm.
ExtensionTable::~ExtensionTable() { std::free(extensions_); }

bool ExtensionTable::load(const char* extensions, GlProcLookup lookup, GlProc stub) {
  // The stubs go in first, so every slot is callable even when load fails below or the lookup
  // finds nothing.
  for (GlProc& s : slots_) s = stub;
  std::free(extensions_);
  // A null string is copied as empty, so no extension is found.
  const char* src = extensions ? extensions : "";
  extensions_ = static_cast<char*>(std::malloc(std::strlen(src) + 1));
  // Both flag arrays are cleared before the allocation check, so a failed load leaves extensions_
  // null with nothing available and nothing disabled.
  std::memset(available_, 0, sizeof available_);
  std::memset(disabled_, 0, sizeof disabled_);
  if (!extensions_) return false;
  std::strcpy(extensions_, src);

  for (const auto& k : glext::kSearchOrder) {
    // Whole names only: "GL_ARB_texture_compression" must not be found inside
    // "GL_ARB_texture_compression_bptc".
    if (hasExtension(extensions_, k.name)) available_[k.index] = 1;
  }
  // Without a lookup only the flags are set, and every slot keeps the stub.
  if (!lookup) return true;
  for (const auto& g : glext::kFetchOrder) {
    // disabled_ was cleared above, so during load this tests only the found flag.
    if (!isAvailable(g.index)) continue;
    for (int s = g.first; s <= g.last; ++s) {
      GlProc p = lookup(glext::kSlotNames[s - 1]);
      // An advertised extension with a missing entry point keeps the stub there, so a
      // call still stops with the message instead of jumping to nowhere.
      if (glext::usableAddress(p)) slots_[s - 1] = p;
    }
  }
  return true;
}

// Out-of-range indices and disabled ones read as unavailable, even when the string names them.
bool ExtensionTable::isAvailable(unsigned index) const {
  if (index >= unsigned(glext::kIndexCount) || disabled_[index]) return false;
  return available_[index] != 0;
}

// Returns whether the index was disabled before. Only the low byte of value is kept, so 256 stores
// 0 and enables the extension again. An out-of-range index changes nothing and returns false.
bool ExtensionTable::setDisabled(unsigned index, unsigned value) {
  if (index >= unsigned(glext::kIndexCount)) return false;
  bool was = disabled_[index] != 0;
  disabled_[index] = value & 0xFFu;
  return was;
}
