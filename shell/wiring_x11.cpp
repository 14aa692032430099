/*
 * Connects the native Linux saver's parts to each other. installWiring sets up the portable wiring
 * and a fatal-error reporter that prints to stderr. buildBuffers makes one character grid per
 * monitor, and initEngineAndEffects seeds the evaluator and runs every module initialiser.
 * startRenderer must run with the window's GL context current: it queries the driver, builds the
 * extension table and renderer, and hands the saver its counters and frame callbacks and the hooks
 * their textures. stopRenderer and stopSound undo the matching start calls.
 */
#include "shell/wiring_x11.h"

#include <cstdio>
#include <cstring>

#include "effects/crash.h"
#include "effects/incomingtext.h"
#include "effects/modules.h"
#include "effects/registry.h"
#include "effects/state.h"
#include "engine/eval.h"
#include "render/buffer.h"
#include "engine/hooks.h"
#include "engine/random.h"
#include "render/glext.h"
#include "render/glrender.h"
#include "resources/embedded.h"
#include "settings/config.h"
#include "shell/renderlook.h"
#include "sound/sound.h"
#include "resources/resource.h"
#include "shell/resstring.h"
#include "shell/wiring.h"
#include "sound/sound_linux.h"
#include "stats/statistics.h"
#include "sys/fatal.h"
#include "sys/testlog.h"
#include "shell/saver_x11.h"

#include <GL/gl.h>
#include <unistd.h>

namespace {

// A fatal stop on stderr (there is no message box to show it in), with the same numbered
// text the Windows box shows.
void showFatalOnStderr(void*, int code, const sys::FatalText& text) {
  // A ready-made message is printed as it is; otherwise a description id of 0 means there is
  // nothing to show.
  if (text.message) {
    std::fprintf(stderr, "korvexpellory: %s\n", text.message);
    return;
  }
  if (text.descriptionId == 0) return;
  char shown[2048];
  // Fills the numbered fatal format with the code, the source position and the resource text of
  // the description.
  sys::formatFatalText(shown, sizeof shown, loadResString(IDS_FATAL_FORMAT), code, text.file, text.line,
                       text.function, loadResString(unsigned(text.descriptionId)));
  std::fprintf(stderr, "korvexpellory: %s\n", shown);
  std::fflush(stderr);
}

// The counters line in the first monitor's top-left corner, over a dark strip, as on Windows.
void drawCounters(X11Saver& s, int fps, int mouse, int tracers, uint32_t layers) {
  // A list base of 0 means no font display lists were built, so the counters are not drawn.
  if (!s.counterLists) return;
  // Offset of the first monitor from the virtual desktop's top-left corner. For example, a first
  // monitor at x 1920 on a desktop starting at 0 gives dx 1920.
  const float dx = float(s.monitors->rects[0].left - s.monitors->virtual_desktop.left);
  const float dy = float(s.monitors->rects[0].top - s.monitors->virtual_desktop.top);
  char text[256];
  const int n = std::snprintf(text, sizeof text, loadResString(IDS_COUNTERS), fps, mouse, tracers, unsigned(layers));
  // Every attribute and both matrices are saved so that the renderer's state is untouched
  // afterwards. The ortho projection puts y 0 at the top.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, s.width, s.height, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(0.0f, 0.0f, 0.0f, 0.5f);
  glRectf(dx + 5.0f, dy + 15.0f, dx + 500.0f, dy + 35.0f);
  glColor3f(1.0f, 1.0f, 1.0f);
  glRasterPos2f(dx + 10.0f, dy + 30.0f);
  glListBase(s.counterLists);
  // snprintf returns the length it would have written, which may exceed the buffer. A
  // 300-character result draws the 255 bytes stored, and a negative result draws nothing. Each
  // byte calls the display list at counterLists plus that byte.
  glCallLists(n < 0 ? 0 : (n < int(sizeof text) ? n : int(sizeof text) - 1), GL_UNSIGNED_BYTE, text);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopAttrib();
}

// Gives initSound the compiled-in files in the shape of reader it takes.
bool readEmbedded(int id, const char* type, const uint8_t** data, size_t* size) {
  return findEmbeddedFile(type, id, data, size);
}

}  // namespace

void installWiring() {
  wireModules();
  sys::setFatalReporter({showFatalOnStderr, nullptr});
}

void buildBuffers(const MonitorTable& t) {
  MonitorCount = t.count;
  // At most kMaxOutputs grids are built, each sized from the table's entry.
  for (int i = 0; i < t.count && i < kMaxOutputs; ++i) {
    Buffers[i] = new Buffer(t.sizes[i].columns, t.sizes[i].rows);
    testlog::line("buffer %d columns=%d rows=%d rect=%d,%d,%d,%d", i, t.sizes[i].columns, t.sizes[i].rows,
                  t.rects[i].left, t.rects[i].top, t.rects[i].right, t.rects[i].bottom);
  }
}

void initEngineAndEffects() {
  int ij = 0, kl = 0;
  // The test log supplies a seed only when the test switches ask for one; otherwise the evaluator
  // seeds itself.
  if (testlog::seed(&ij, &kl))
    initEvaluatorSeeded(ij, kl);
  else
    InitEvaluator();
  // Effect state is reset before the module initialisers run, so they start from cleared state.
  resetEffects();
  for (auto init : kModuleInitialisers) init();
}

static void copyGlString(char* out, size_t size, GLenum name) {
  const char* text = reinterpret_cast<const char*>(glGetString(name));
  // glGetString can return null, for example without a current context; an empty string is stored
  // then.
  std::snprintf(out, size, "%s", text ? text : "");
}

// Every slot of an extension the driver lacks points here: calling one is a fault of the
// program, reported like any other fatal stop.
[[noreturn]] static void unavailableEntryPoint() {
  // _exit skips atexit handlers and stdio flushing, so stderr is flushed explicitly first.
  std::fprintf(stderr, "korvexpellory: an OpenGL extension function the driver lacks was called; "
               "this driver does not meet the saver's requirements\n");
  std::fflush(stderr);
  _exit(1);
}

static GlProc lookupGlx(const char* name) { return reinterpret_cast<GlProc>(glxProcAddress(name)); }

static void drawFrame(X11Saver& s, int units) {
  renderFrame(*s.renderer, renderLookOf(Config, LocalConfig), Effects.incomingText.zoom, units, s.width,
              s.height);
}

bool startRenderer(X11Saver& s) {
  copyGlString(Statistics.gpu, sizeof Statistics.gpu, GL_RENDERER);
  copyGlString(Statistics.opengl, sizeof Statistics.opengl, GL_VERSION);
  s.counterLists = glxFontLists(s.display);
  s.drawCounters = drawCounters;
  s.extensions = new ExtensionTable();
  // Every extension function the lookup cannot resolve gets unavailableEntryPoint as its fallback.
  s.extensions->load(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), lookupGlx,
                     reinterpret_cast<GlProc>(&unavailableEntryPoint));
  setPixelProjection(s.width, s.height);
  RendererDesc desc;
  desc.monitors = s.monitors;
  desc.width = s.width;
  desc.height = s.height;
  desc.lowDetail = LocalConfig.low_textures != 0;
  desc.look = renderLookOf(Config, LocalConfig);
  desc.extensions = s.extensions;
  desc.procLookup = lookupGlx;
  s.renderer = new GlRenderer();
  // On refusal, s.renderer and s.extensions stay set and drawFrame is not installed.
  if (!initRenderer(*s.renderer, desc)) {
    std::fprintf(stderr, "korvexpellory: the OpenGL driver cannot run the saver (vertex buffer objects are needed)\n");
    testlog::line("renderer refused");
    return false;
  }
  // A helper is started only when the renderer wants one, and it is stopped again if the renderer
  // does not adopt it.
  if (helperWanted(*s.renderer) && !adoptHelper(*s.renderer, startGlxHelper(s.gl))) stopGlxHelper(s.gl);
  // The code rain and the incoming text draw with the textures the renderer built.
  Hooks.glyphSets = s.renderer->state.names.glyphs;
  Hooks.letterFonts = s.renderer->state.names.letters;
  s.drawFrame = drawFrame;
  return true;
}

void stopRenderer(X11Saver& s) {
  // The renderer, which was given the extension table, is deleted before that table.
  delete s.renderer;
  delete s.extensions;
  s.renderer = nullptr;
  s.extensions = nullptr;
}

void startSound() {
  initSound(readEmbedded);
  // The engine's sound hooks are wired only when the device actually opened; otherwise the saver
  // runs silent.
  if (soundDeviceState() == SoundDeviceState::Open) wireSound();
}

void stopSound() {
  // The hooks are removed first, so the engine stops calling into sound before it shuts down.
  unwireSound();
  shutdownSound();
}
