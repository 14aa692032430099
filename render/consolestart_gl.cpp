// Draws the console start's quads on every monitor, each in its own pixel coordinates and
// clipped to its own rectangle, over whatever projection (and zoom) the frame has set.
#include <GL/gl.h>

#include "render/consolestart.h"
#include "render/glrender.h"

namespace {

// The curtain darkens what lies below it (normal blending), without a texture.
void drawCurtain(const ConsoleQuad& q) {
  glDisable(GL_TEXTURE_2D);
  glPushAttrib(GL_COLOR_BUFFER_BIT);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(0, 0, 0, q.factor);
  glBegin(GL_QUADS);
  for (int i = 0; i < 4; ++i) glVertex2f(q.v[2 * i], q.v[2 * i + 1]);
  glEnd();
  glPopAttrib();
  glEnable(GL_TEXTURE_2D);
}

void drawSprite(const ConsoleQuad& q, const float accent[3]) {
  glBindTexture(GL_TEXTURE_2D, GLuint(q.sprite));
  glColor4f(consoleChannel(accent[0], q.factor), consoleChannel(accent[1], q.factor),
            consoleChannel(accent[2], q.factor), 1.0f);
  drawTexturedQuad(q.tc, q.v);
}

}  // namespace

void drawConsoleStart(GlRenderer& r, const float accent[3]) {
  const float t = r.state.consoleClock;
  if (!(t > kConsoleStart && t < kConsoleEnd)) return;
  // The quads come with their own coordinates; the static buffers must not feed them.
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glEnable(GL_SCISSOR_TEST);
  ConsoleQuad quads[kConsoleMaxQuads];
  const RenderLayout& layout = r.state.layout;
  for (int m = 0; m < layout.monitorCount; ++m) {
    const MonitorGeometry& g = layout.monitors[m];
    const int n = consoleQuads(r.console, t, m, float(g.width), float(g.height), g.cellWidth,
                               g.cellHeight, quads);
    if (n == 0) continue;
    scissorToMonitor(r, m);
    glLoadIdentity();
    glTranslatef(g.originX, g.originY, 0.0f);
    for (int i = 0; i < n; ++i) {
      if (quads[i].sprite == 0)
        drawCurtain(quads[i]);
      else
        drawSprite(quads[i], accent);
    }
  }
  glLoadIdentity();
  glDisable(GL_SCISSOR_TEST);
  glPopClientAttrib();
}
