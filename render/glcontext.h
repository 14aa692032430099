// The OpenGL context of a window: pixel format, the process-wide current-context cache (so
// wglMakeCurrent runs only on a change), the 2D pixel projection the renderer draws in, and
// display-list bitmap fonts for on-screen text, and the context's extension table with the
// platform's entry-point lookup. Window-system handles are kept opaque here;
// glcontext_win32.cpp is the implementation.
#pragma once
#include <cstdint>

#include "render/glext.h"
#include "render/glhelper.h"

namespace glstatus {
enum : int { kOk = 0, kNullFormat = -1, kNoObject = -10, kNoContext = -11 };
}

struct BitmapFont {
  int32_t listBase;
  int32_t listCount;
  int32_t reserved0;
  int32_t reserved1;
  int32_t widthA;  // width of "A" in the font
};

class GLContext {
 public:
  // Never null; rc() is null when no rendering context could be made (every operation then
  // returns kNoContext).
  static GLContext* create(void* hwnd, bool deepDepth, bool accumulation);
  // Releases the context and the window's device context and frees the object.
  static int destroy(void* hwnd, GLContext* ctx);

  int makeCurrent();
  int resize(int width, int height);
  int setPixelProjection();
  int clear();
  // Null when there is no rendering context or no lists could be reserved.
  BitmapFont* createBitmapFont(int height, int weight, bool italic, int charset,
                               int pitchAndFamily, const char* faceName);
  int printText(const BitmapFont* font, int x, int y, const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 5, 6)))
#endif
      ;

  void* dc() const { return dc_; }
  void* rc() const { return rc_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // The pixel-format flags that were asked for (the composition flag among them).
  uint32_t requestedFlags() const { return requestedFlags_; }
  // Starts the helper thread the renderer hands the composed picture's copies to (see
  // GlHelper): a second context sharing this one's objects, current on that thread with the
  // same window. Null run when it cannot be had. destroy() stops it.
  GlHelper startHelper(void* hwnd);
  void stopHelper();
  struct Helper;

  // The context's extensions and entry points, loaded once when it is made (empty without
  // a rendering context). The one table the program has per context.
  ExtensionTable& extensions() { return extensions_; }
  // The entry point of that name in the current context, or null.
  static GlProc procAddress(const char* name);

  float nearPlane = 0;
  float farPlane = 0;
  float fieldOfView = 45.0f;

  // Number of wglMakeCurrent calls made through the cache (for tests).
  static uint64_t makeCurrentCalls();

 private:
  GLContext() = default;
  void* dc_ = nullptr;
  void* rc_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  uint32_t requestedFlags_ = 0;
  ExtensionTable extensions_;
  Helper* helper_ = nullptr;
};
