/*
 * Advances fade opacity one step per timer tick, clamped at 255.
 */
#include "display/desktopfade.h"

int NextFadeOpacity(int opacity) {
  if (opacity > 254) return -1;
  int next = opacity + kFadeStep;
  return next > 255 ? 255 : next;
}
