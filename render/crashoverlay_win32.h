// The renderer's call point for the crash's error flashes (RenderCalls.drawCrashOverlay).
#pragma once

// randomInt (an integer in [0, n)) places the bars and bands.
void DrawCrashOverlay(int (*randomInt)(int));
