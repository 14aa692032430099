// Draws the crash's error-flash quad on every monitor that shows one, in the monitor's own
// pixel coordinates and clipped to its rectangle, over the composed frame.
#include "render/crashoverlay_win32.h"

#include <windows.h>
#include <GL/gl.h>

#include "render/crashoverlay.h"
#include "render/render.h"
#include "settings/config.h"

namespace {

void DrawQuad(const CrashQuad& q) {
  glBindTexture(GL_TEXTURE_2D, GLuint(q.sprite));
  glColor4f(Config.accent_color_r * q.factor, Config.accent_color_g * q.factor,
            Config.accent_color_b * q.factor, 1.0f);
  glBegin(GL_QUADS);
  for (int i = 0; i < 4; ++i) {
    glTexCoord2f(q.tc[2 * i], q.tc[2 * i + 1]);
    glVertex2f(q.v[2 * i], q.v[2 * i + 1]);
  }
  glEnd();
}

}  // namespace

void DrawCrashOverlay(int (*randomInt)(int)) {
  bool any = false;
  for (int m = 0; m < RenderMonitorCount && !any; ++m) any = CrashOverlay[m].intensity > 0.01f;
  if (!any) return;
  // The quads carry their own coordinates; the static buffers must not feed them.
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glEnable(GL_SCISSOR_TEST);
  for (int m = 0; m < RenderMonitorCount; ++m) {
    const MonitorGeometry& g = Monitor[m];
    CrashQuad q;
    if (!CrashOverlayQuad(m, g.width, g.height, randomInt, q)) continue;
    ScissorToMonitor(m);
    glLoadIdentity();
    glTranslatef(g.originX, g.originY, 0.0f);
    DrawQuad(q);
  }
  glLoadIdentity();
  glDisable(GL_SCISSOR_TEST);
  glPopClientAttrib();
}
