// Draws the crash's error-flash quad on every monitor that shows one, in the monitor's own
// pixel coordinates and clipped to its rectangle, over the composed frame.
#include <GL/gl.h>

#include "render/crashoverlay.h"
#include "render/glrender.h"

namespace {

void drawQuad(const CrashQuad& q, const float accent[3]) {
  glBindTexture(GL_TEXTURE_2D, GLuint(q.sprite));
  glColor4f(accent[0] * q.factor, accent[1] * q.factor, accent[2] * q.factor, 1.0f);
  drawTexturedQuad(q.tc, q.v);
}

}  // namespace

void drawCrashOverlay(GlRenderer& r, const float accent[3]) {
  // The bars and bands are placed with the program's random numbers; without them (a
  // renderer nobody wired) there is no crash to show.
  if (!RenderCalls.randomInt) return;
  const RenderLayout& layout = r.state.layout;
  bool any = false;
  for (int m = 0; m < layout.monitorCount && !any; ++m) any = CrashOverlay[m].intensity > kCrashOverlayMin;
  if (!any) return;
  // The quads carry their own coordinates; the static buffers must not feed them.
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glEnable(GL_SCISSOR_TEST);
  for (int m = 0; m < layout.monitorCount; ++m) {
    const MonitorGeometry& g = layout.monitors[m];
    CrashQuad q;
    if (!crashOverlayQuad(m, g.width, g.height, RenderCalls.randomInt, q)) continue;
    scissorToMonitor(r, m);
    glLoadIdentity();
    glTranslatef(g.originX, g.originY, 0.0f);
    drawQuad(q, accent);
  }
  glLoadIdentity();
  glDisable(GL_SCISSOR_TEST);
  glPopClientAttrib();
}
