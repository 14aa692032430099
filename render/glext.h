// The OpenGL extension loader: which of a fixed list of extensions the driver offers, and a
// table of 143 entry-point slots. Every slot starts at a stub that stops the program with a
// clear message, so calling an entry point the driver lacks never jumps to nowhere.
#pragma once
#include <cstdint>

namespace glext {
// Extension indices (the program's own numbering; gaps are unused).
enum : unsigned {
  ARB_multitexture = 1,
  ARB_point_parameters = 11,
  ARB_point_sprite = 12,
  ARB_texture_cube_map = 21,
  EXT_texture_filter_anisotropic = 22,
  SGIS_generate_mipmap = 23,
  ARB_texture_compression = 24,
  ARB_texture_env_add = 31,
  ARB_texture_env_combine = 32,
  ARB_texture_env_dot3 = 33,
  ARB_vertex_program = 41,
  ARB_vertex_buffer_object = 42,
  EXT_blend_color = 51,
  EXT_blend_minmax = 52,
  EXT_blend_subtract = 53,
  NV_blend_square = 54,
  EXT_compiled_vertex_array = 61,
  EXT_draw_range_elements = 71,
  EXT_fog_coord = 81,
  EXT_packed_pixels = 91,
  EXT_bgra = 92,
  EXT_abgr = 93,
  EXT_secondary_color = 101,
  EXT_separate_specular_color = 102,
};

constexpr int kSlotCount = 143;
constexpr int kIndexCount = 128;

// Slot numbers (1-based) of the entry points the renderer calls.
constexpr int kSlotBindBuffer = 133;
constexpr int kSlotDeleteBuffers = 134;
constexpr int kSlotBufferData = 137;

// The entry-point name of slot n (1..143), or null.
const char* slotName(int slot);
}  // namespace glext

using GlProc = void (*)();

namespace glext {
// Whether a looked-up entry point is one: some drivers hand back small integers instead of
// null for unknown names.
bool usableAddress(GlProc p);
}  // namespace glext
// Looks an entry point up by name (wglGetProcAddress on Windows); the context provides it.
using GlProcLookup = GlProc (*)(const char* name);

class ExtensionTable {
 public:
  ExtensionTable() = default;
  ~ExtensionTable();
  ExtensionTable(const ExtensionTable&) = delete;
  ExtensionTable& operator=(const ExtensionTable&) = delete;

  // Loads from an extension string with a lookup; every slot that is not fetched (extension
  // missing or the driver returned no address) keeps `stub`. Returns false only when the
  // copy of the string could not be allocated (nothing is then available).
  bool load(const char* extensions, GlProcLookup lookup, GlProc stub);

  bool isAvailable(unsigned index) const;
  // Stores the low byte of value; returns whether the entry was non-zero before.
  bool setDisabled(unsigned index, unsigned value);

  // Slot n, 1..143 (null outside).
  GlProc slot(int n) const { return (n >= 1 && n <= glext::kSlotCount) ? slots_[n - 1] : nullptr; }
  const char* extensions() const { return extensions_; }

  // Typed access to a slot: ext.call<void (*)(GLenum, GLuint)>(kSlotBindBuffer)(...).
  template <typename Fn>
  Fn call(int n) const { return reinterpret_cast<Fn>(slot(n)); }

 private:
  char* extensions_ = nullptr;
  uint32_t available_[glext::kIndexCount] = {};
  uint32_t disabled_[glext::kIndexCount] = {};
  GlProc slots_[glext::kSlotCount] = {};
};

// Whole-word search of an extension string (names are separated by spaces).
bool hasExtension(const char* extensions, const char* name);
