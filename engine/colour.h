// Conversions between red-green-blue and hue-saturation-lightness, every component 0..1
// and the hue wrapping at 1. Used for the per-stream colour variation and by setup.
#pragma once

void RgbToHsl(float r, float g, float b, float* h, float* s, float* l);
void HslToRgb(float h, float s, float l, float* r, float* g, float* b);
