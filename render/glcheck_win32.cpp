/*
 * Writes the renderer's check log and frame shots on Windows, from state shared by every caller.
 * init opens the log once; each frame then runs frameStart, pass after each pass, batchCounts and
 * frameDone. On the frames numbered 0, 9, 19 and so on, frameStart begins an occlusion query that
 * each pass ends, logs and restarts, and frameDone closes the last span as "rest". frameDone also
 * adds up the frame's time and writes the error and timing summary. shot reads the back buffer
 * into a PPM file when the shot switch names that call.
 */
#include "render/glcheck_win32.h"

#include <windows.h>
#include <GL/gl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "render/render.h"
#include "sys/testlog.h"

namespace glcheck {
// Declared ahead of its definition so that countPass, in the unnamed namespace below, can write
// through it.
void line(const char* text);
namespace {
FILE* checkFile = nullptr;
uint32_t checkFrames = 0;
uint32_t checkErrors = 0;
// Milliseconds spent in renderFrame (wall clock, glFlush included) since the last summary.
double checkFrameMs = 0;
LARGE_INTEGER checkFrameStart;

// Fragments per pass on the summary frames, counted by an occlusion query that runs from
// one pass's end to the next (GL 1.5 or ARB_occlusion_query; without them no counts).
constexpr GLenum kSamplesPassed = 0x8914;  // GL_SAMPLES_PASSED
constexpr GLenum kQueryResult = 0x8866;    // GL_QUERY_RESULT
using GenQueriesFn = void(APIENTRY*)(GLsizei, GLuint*);
using BeginQueryFn = void(APIENTRY*)(GLenum, GLuint);
using EndQueryFn = void(APIENTRY*)(GLenum);
using GetQueryObjectuivFn = void(APIENTRY*)(GLuint, GLenum, GLuint*);
GenQueriesFn genQueries = nullptr;
BeginQueryFn beginQuery = nullptr;
EndQueryFn endQuery = nullptr;
GetQueryObjectuivFn getQueryObjectuiv = nullptr;
GLuint query = 0;
LARGE_INTEGER countStart;    // when the running query began
bool counting = false;       // a query runs
bool countingFrame = false;  // this frame's passes are counted
double frameFragments = 0;

// Tries the core name first and falls back to the ARB name; when both lookups fail the result is a
// null function pointer.
template <typename Fn>
Fn proc(const char* name, const char* arbName) {
  PROC p = wglGetProcAddress(name);
  if (!p) p = wglGetProcAddress(arbName);
  return reinterpret_cast<Fn>(p);
}

// Returns at once when a query object already exists. Otherwise all four entry points must be
// found and glGenQueries must yield a nonzero name; on failure query stays 0, so the lookup is
// tried again on the next summary frame.
bool loadQueries() {
  if (query) return true;
  genQueries = proc<GenQueriesFn>("glGenQueries", "glGenQueriesARB");
  beginQuery = proc<BeginQueryFn>("glBeginQuery", "glBeginQueryARB");
  endQuery = proc<EndQueryFn>("glEndQuery", "glEndQueryARB");
  getQueryObjectuiv = proc<GetQueryObjectuivFn>("glGetQueryObjectuiv", "glGetQueryObjectuivARB");
  if (!genQueries || !beginQuery || !endQuery || !getQueryObjectuiv) return false;
  genQueries(1, &query);
  return query != 0;
}

// Ends the running query and writes its count for the pass that just ended.
void countPass(const char* name) {
  if (!counting) return;
  endQuery(kSamplesPassed);
  counting = false;
  GLuint samples = 0;
  getQueryObjectuiv(query, kQueryResult, &samples);
  // The result waits until the pass is drawn, so this is the pass's whole cost: its calls
  // and the rasteriser's work (passes do not overlap on these frames).
  LARGE_INTEGER now, freq;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&freq);
  // Ticks become milliseconds: for example, 30000 ticks at a frequency of 10,000,000 give 3.00 ms.
  const double ms = double(now.QuadPart - countStart.QuadPart) * 1000.0 / double(freq.QuadPart);
  frameFragments += samples;
  char text[160];
  std::snprintf(text, sizeof text, "fragments frame=%u pass=%s samples=%u ms=%.2f", checkFrames,
                name, unsigned(samples), ms);
  line(text);
}

void startCounting() {
  // countingFrame is set only after loadQueries succeeded, so the entry points and the query used
  // here are set.
  if (!countingFrame) return;
  QueryPerformanceCounter(&countStart);
  beginQuery(kSamplesPassed, query);
  counting = true;
}
}  // namespace

void init() {
  static bool done = false;
  if (done) return;
  done = true;
  testlog::init();
  // The file is opened for appending, so successive runs add to one log. Without the switch,
  // checkFile stays null and every other call returns early.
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
  // The query is ended before the error read and restarted after it, so each count covers the
  // calls of one pass.
  countPass(name);
  // At most eight errors are read per pass; any left over are read and logged under the next
  // pass's name.
  for (int i = 0; i < 8; ++i) {
    const GLenum e = glGetError();
    if (e == GL_NO_ERROR) break;
    ++checkErrors;
    char text[128];
    std::snprintf(text, sizeof text, "glerror frame=%u pass=%s code=0x%04X", checkFrames, name,
                  unsigned(e));
    line(text);
  }
  startCounting();
}

void frameStart() {
  if (!checkFile) return;
  QueryPerformanceCounter(&checkFrameStart);
  // Frames 0, 9, 19 and so on are counted. frameDone then raises checkFrames to 1, 10 and 20, the
  // numbers its summary tests for, so the fragment lines land beside the summary.
  countingFrame = (checkFrames == 0 || (checkFrames + 1) % 10 == 0) && loadQueries();
  frameFragments = 0;
  startCounting();
}

// Uses the same frame test as frameStart. For each monitor it sums the quads, counts the glyph
// textures 1..kLastGlyph that hold any quad, and adds each quad's area from its eight floats as
// (v[4]-v[0])*(v[5]-v[1]).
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

void frameDone(int w, int h) {
  if (!checkFile) return;
  // The query begun by the last pass() covers whatever was drawn after it, logged as "rest".
  // Overdraw is total fragments over w*h: 1,500,000 over 1000x500 gives 3.00, and it is 0 when
  // either side is not positive.
  if (countingFrame) {
    countPass("rest");
    char text[128];
    std::snprintf(text, sizeof text, "fragments frame=%u total=%.0f pixels=%d overdraw=%.2f",
                  checkFrames, frameFragments, w * h,
                  w > 0 && h > 0 ? frameFragments / (double(w) * double(h)) : 0.0);
    line(text);
    countingFrame = false;
  }
  ++checkFrames;
  LARGE_INTEGER now, freq;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&freq);
  checkFrameMs += double(now.QuadPart - checkFrameStart.QuadPart) * 1000.0 / double(freq.QuadPart);
  // render_ms is the sum since the last summary divided by 10, or by 1 for the first summary; the
  // sum is then reset.
  if (checkFrames == 1 || checkFrames % 10 == 0) {
    char text[128];
    std::snprintf(text, sizeof text, "glcheck frames=%u errors=%u render_ms=%.3f", checkFrames,
                  checkErrors, checkFrameMs / (checkFrames == 1 ? 1 : 10));
    line(text);
    checkFrameMs = 0;
  }
}

void shot(int w, int h) {
  // Counts every call from 1, apart from checkFrames; shotFileName decides from the switches
  // whether this number is asked for and fills in the path.
  static uint32_t frames = 0;
  char path[1024];
  if (!testlog::shotFileName(testlog::switches(), ++frames, path, sizeof path)) return;
  uint8_t* rgb = static_cast<uint8_t*>(std::malloc(size_t(w) * size_t(h) * 3));
  if (!rgb) return;
  // Alignment 1 keeps each row exactly w*3 bytes. With w=101 a row is 303 bytes, where the default
  // alignment of 4 would pad it to 304 and skew the rows written below.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb);
  if (FILE* f = std::fopen(path, "wb")) {
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    // GL returns the bottom row first and P6 expects the top row first, so rows are written from
    // h-1 down to 0.
    for (int y = h - 1; y >= 0; --y) std::fwrite(rgb + size_t(y) * size_t(w) * 3, 1, size_t(w) * 3, f);
    std::fclose(f);
  }
  std::free(rgb);
}

}  // namespace glcheck
