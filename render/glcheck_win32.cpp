#include "render/glcheck_win32.h"

#include <windows.h>
#include <GL/gl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "render/render.h"
#include "sys/testlog.h"

namespace glcheck {
namespace {
FILE* checkFile = nullptr;
uint32_t checkFrames = 0;
uint32_t checkErrors = 0;
// Milliseconds spent in renderFrame (wall clock, glFlush included) since the last summary.
double checkFrameMs = 0;
LARGE_INTEGER checkFrameStart;
}  // namespace

void init() {
  static bool done = false;
  if (done) return;
  done = true;
  testlog::init();
  if (const char* path = testlog::switches().glCheckPath) checkFile = std::fopen(path, "a");
}

bool on() { return checkFile != nullptr; }

void line(const char* text) {
  if (!checkFile) return;
  std::fputs(text, checkFile);
  std::fputc('\n', checkFile);
  std::fflush(checkFile);
}

void pass(const char* name) {
  if (!checkFile) return;
  for (int i = 0; i < 8; ++i) {
    const GLenum e = glGetError();
    if (e == GL_NO_ERROR) break;
    ++checkErrors;
    char text[128];
    std::snprintf(text, sizeof text, "glerror frame=%u pass=%s code=0x%04X", checkFrames, name,
                  unsigned(e));
    line(text);
  }
}

void frameStart() {
  if (checkFile) QueryPerformanceCounter(&checkFrameStart);
}

void batchCounts(int monitors) {
  if (!checkFile || !(checkFrames == 0 || (checkFrames + 1) % 10 == 0)) return;
  for (int m = 0; m < monitors; ++m) {
    uint32_t quads = 0, lists = 0;
    double pixels = 0;  // the area the quads cover, overlaps counted each time
    for (int t = 1; t <= texname::kLastGlyph; ++t) {
      const Batch& b = Batches[m][t];
      quads += b.quads;
      lists += b.quads != 0;
      for (uint32_t q = 0; q < b.quads; ++q) {
        const float* v = b.vertices + size_t(q) * 8;
        pixels += double(v[4] - v[0]) * double(v[5] - v[1]);
      }
    }
    char text[128];
    std::snprintf(text, sizeof text, "batches frame=%u monitor=%d quads=%u textures=%u pixels=%.0f",
                  checkFrames, m, quads, lists, pixels);
    line(text);
  }
}

void frameDone() {
  if (!checkFile) return;
  ++checkFrames;
  LARGE_INTEGER now, freq;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&freq);
  checkFrameMs += double(now.QuadPart - checkFrameStart.QuadPart) * 1000.0 / double(freq.QuadPart);
  if (checkFrames == 1 || checkFrames % 10 == 0) {
    char text[128];
    std::snprintf(text, sizeof text, "glcheck frames=%u errors=%u render_ms=%.3f", checkFrames,
                  checkErrors, checkFrameMs / (checkFrames == 1 ? 1 : 10));
    line(text);
    checkFrameMs = 0;
  }
}

void shot(int w, int h) {
  static uint32_t frames = 0;
  char path[1024];
  if (!testlog::ShotFileName(testlog::switches(), ++frames, path, sizeof path)) return;
  uint8_t* rgb = static_cast<uint8_t*>(std::malloc(size_t(w) * size_t(h) * 3));
  if (!rgb) return;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb);
  if (FILE* f = std::fopen(path, "wb")) {
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    for (int y = h - 1; y >= 0; --y) std::fwrite(rgb + size_t(y) * size_t(w) * 3, 1, size_t(w) * 3, f);
    std::fclose(f);
  }
  std::free(rgb);
}

}  // namespace glcheck
