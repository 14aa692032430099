/*
 * Writes a diagnostic log of GL errors, timings, fragment counts and batch sizes, and saves
 * screenshots. Nothing is logged unless init opened the file named by the test switches. A frame
 * runs frameStart, any number of pass calls, then frameDone. On summary frames each pass call
 * closes a samples-passed query opened at the previous call, so each count covers the drawing
 * between two calls, and frameDone logs the remainder as "rest". The query entry points come from
 * the caller's lookup; a frame where they cannot be found counts nothing.
 */
#include "render/glcheck.h"

#include <GL/gl.h>

#include <cstdlib>

#include "render/render.h"
#include "sys/testlog.h"

namespace glcheck {
namespace {

constexpr GLenum kSamplesPassed = 0x8914;  // GL_SAMPLES_PASSED
constexpr GLenum kQueryResult = 0x8866;    // GL_QUERY_RESULT
// A summary (and fragment counts) on the first frame and every tenth after it.
constexpr uint32_t kSummaryEvery = 10;
using GenQueriesFn = void(APIENTRY*)(GLsizei, GLuint*);
using BeginQueryFn = void(APIENTRY*)(GLenum, GLuint);
using EndQueryFn = void(APIENTRY*)(GLenum);
using GetQueryObjectuivFn = void(APIENTRY*)(GLuint, GLenum, GLuint*);

template <typename Fn>
Fn as(GlProc p) {
  return reinterpret_cast<Fn>(p);
}

// Tries the core name, then the ARB name; a null lookup finds nothing.
GlProc proc(GlProcLookup lookup, const char* name, const char* arbName) {
  if (!lookup) return nullptr;
  GlProc p = lookup(name);
  if (!p) p = lookup(arbName);
  return p;
}

double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// frames still holds the count of finished frames, so this picks frames 0, 9, 19 and so on, which
// frameDone reports after its increment as 1, 10, 20.
bool summaryFrame(const GlCheck& c) { return c.frames == 0 || (c.frames + 1) % kSummaryEvery == 0; }

// Once a query object exists this returns at once. If any entry point is missing or no object is
// made, c.query stays 0 and the lookup is tried again on the next summary frame.
bool loadQueries(GlCheck& c, GlProcLookup lookup) {
  if (c.query) return true;
  c.genQueries = proc(lookup, "glGenQueries", "glGenQueriesARB");
  c.beginQuery = proc(lookup, "glBeginQuery", "glBeginQueryARB");
  c.endQuery = proc(lookup, "glEndQuery", "glEndQueryARB");
  c.getQueryObjectuiv = proc(lookup, "glGetQueryObjectuiv", "glGetQueryObjectuivARB");
  if (!c.genQueries || !c.beginQuery || !c.endQuery || !c.getQueryObjectuiv) return false;
  GLuint query = 0;
  as<GenQueriesFn>(c.genQueries)(1, &query);
  c.query = query;
  return query != 0;
}

// Ends the running query and writes its count for the pass that just ended.
void countPass(GlCheck& c, const char* name) {
  if (!c.counting) return;
  as<EndQueryFn>(c.endQuery)(kSamplesPassed);
  c.counting = false;
  GLuint samples = 0;
  as<GetQueryObjectuivFn>(c.getQueryObjectuiv)(c.query, kQueryResult, &samples);
  // The result waits until the pass is drawn, so this is the pass's whole cost: its calls
  // and the rasteriser's work (passes do not overlap on these frames).
  const double ms = msSince(c.countStart);
  // The per-pass counts add up to the frame total that frameDone turns into overdraw.
  c.frameFragments += samples;
  char text[160];
  std::snprintf(text, sizeof text, "fragments frame=%u pass=%s samples=%u ms=%.2f", c.frames, name,
                unsigned(samples), ms);
  line(c, text);
}

void startCounting(GlCheck& c) {
  if (!c.countingFrame) return;
  c.countStart = std::chrono::steady_clock::now();
  as<BeginQueryFn>(c.beginQuery)(kSamplesPassed, c.query);
  c.counting = true;
}
}  // namespace

void init(GlCheck& c) {
  if (c.opened) return;
  c.opened = true;
  testlog::init();
  if (const char* path = testlog::switches().glCheckPath) c.file = std::fopen(path, "a");
}

// Flushes after every line, so the file holds every line written so far even if the process stops
// abruptly.
void line(GlCheck& c, const char* text) {
  if (!c.file) return;
  std::fputs(text, c.file);
  std::fputc('\n', c.file);
  std::fflush(c.file);
}

void pass(GlCheck& c, const char* name) {
  if (!c.file) return;
  countPass(c, name);
  // glGetError returns one recorded error per call. The loop stops after eight, and any left over
  // are read at the next pass call.
  constexpr int kMaxErrorsPerPass = 8;
  for (int i = 0; i < kMaxErrorsPerPass; ++i) {
    const GLenum e = glGetError();
    if (e == GL_NO_ERROR) break;
    ++c.errors;
    char text[128];
    std::snprintf(text, sizeof text, "glerror frame=%u pass=%s code=0x%04X", c.frames, name,
                  unsigned(e));
    line(c, text);
  }
  // Counting restarts only after the errors are read, so the next segment begins here.
  startCounting(c);
}

void frameStart(GlCheck& c, GlProcLookup lookup) {
  if (!c.file) return;
  c.frameStart = std::chrono::steady_clock::now();
  // A frame counts fragments only when it is a summary frame and the query entry points resolved.
  c.countingFrame = summaryFrame(c) && loadQueries(c, lookup);
  c.frameFragments = 0;
  startCounting(c);
}

void batchCounts(GlCheck& c, const RenderState& state, int monitors, int lastDrawn, bool atlasDrawn) {
  if (!c.file || !summaryFrame(c)) return;
  for (int m = 0; m < monitors; ++m) {
    uint32_t quads = 0, lists = 0, draws = 0;
    double pixels = 0;  // the area the quads cover, overlaps counted each time
    auto add = [&](const float* vertices, uint32_t n, bool drawn) {
      quads += n;
      lists += n != 0;
      draws += n != 0 && drawn;
      for (uint32_t q = 0; q < n; ++q) {
        const float* v = vertices + size_t(q) * 8;
        // The area comes from the first and third vertices, the quad's opposite corners: (10, 20)
        // and (18, 36) give 8 * 16 = 128.
        pixels += double(v[4] - v[0]) * double(v[5] - v[1]);
      }
    };
    // Glyph lists 1..kLastGlyph count as draws only up to lastDrawn; the atlas list counts as a
    // draw when atlasDrawn is set.
    for (int t = 1; t <= texname::kLastGlyph; ++t)
      add(state.batches[m][t].vertices, state.batches[m][t].quads, t <= lastDrawn);
    const AtlasBatch& atlas = state.atlasBatches[m];
    add(atlas.vertices, atlas.quads, atlasDrawn);
    char text[192];
    // textures: the lists filled (the atlas's among them); draws: the draw calls of the code.
    std::snprintf(text, sizeof text,
                  "batches frame=%u monitor=%d quads=%u textures=%u pixels=%.0f atlas_quads=%u draws=%u",
                  c.frames, m, quads, lists, pixels, atlas.quads, draws);
    line(c, text);
  }
}

void frameDone(GlCheck& c, int w, int h) {
  if (!c.file) return;
  if (c.countingFrame) {
    countPass(c, "rest");
    char text[128];
    // Overdraw is fragments per screen pixel: 3,110,400 fragments on 1920 x 1080 gives 1.50; an
    // empty screen gives 0.
    std::snprintf(text, sizeof text, "fragments frame=%u total=%.0f pixels=%d overdraw=%.2f",
                  c.frames, c.frameFragments, w * h,
                  w > 0 && h > 0 ? c.frameFragments / (double(w) * double(h)) : 0.0);
    line(c, text);
    c.countingFrame = false;
  }
  ++c.frames;
  c.frameMs += msSince(c.frameStart);
  // The summary runs at frame 1 and every tenth frame after. render_ms is the time summed since
  // the previous summary, divided by 1 the first time and by kSummaryEvery after; then the sum
  // restarts.
  if (c.frames == 1 || c.frames % kSummaryEvery == 0) {
    char text[128];
    std::snprintf(text, sizeof text, "glcheck frames=%u errors=%u render_ms=%.3f", c.frames,
                  c.errors, c.frameMs / (c.frames == 1 ? 1 : kSummaryEvery));
    line(c, text);
    c.frameMs = 0;
  }
}

void shot(GlCheck& c, int w, int h) {
  char path[1024];
  // shots is incremented first, so the first shot is number 1. Without a file name from the
  // switches, nothing is read or written.
  if (!testlog::shotFileName(testlog::switches(), ++c.shots, path, sizeof path)) return;
  uint8_t* rgb = static_cast<uint8_t*>(std::malloc(size_t(w) * size_t(h) * 3));
  if (!rgb) return;
  // Rows are packed with no padding, so rows whose w * 3 bytes are not a multiple of four still
  // fit the w * h * 3 buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  // Reads the back buffer, so it captures the frame as drawn before it is swapped.
  glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb);
  if (FILE* f = std::fopen(path, "wb")) {
    // A binary PPM header. GL returns rows bottom first, so the loop below writes them from the
    // last row up to give a top-first image.
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    for (int y = h - 1; y >= 0; --y) std::fwrite(rgb + size_t(y) * size_t(w) * 3, 1, size_t(w) * 3, f);
    std::fclose(f);
  }
  std::free(rgb);
}

}  // namespace glcheck
