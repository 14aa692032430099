// The one place the program turns its settings into the look the renderer draws with: at
// set-up (RendererDesc::look) and for every frame. The renderer itself never reads the
// settings records.
#pragma once
#include "render/render.h"
#include "settings/config.h"

inline RenderLook renderLookOf(const ConfigRecord& config, const LocalConfigRecord& local) {
  RenderLook look;
  look.charBlurLevel = config.char_blur_level;
  look.charEnglow = config.char_englow;
  look.charSize = config.char_size;
  look.textureFilter = local.texture_filter;
  look.anisotropic = local.anisotropic != 0;
  look.compressedBlurTextures = local.compressed_blur_textures == 1;
  look.columns = config.columns;
  look.rows = config.rows;
  look.verticalBlurLevel = config.vertical_blur_level;
  look.motionBlurDepth = config.motion_blur_depth;
  look.consoleStart = config.console_start != 0;
  look.halo = config.halo;
  look.sharperHalo = config.sharper_halo != 0;
  look.sharperVerticalBlur = config.sharper_vertical_blur != 0;
  look.radialBlur = config.radial_blur != 0;
  look.radialDiffuse = config.radial_diffuse;
  look.renderLastFrame = config.render_last_frame != 0;
  look.accent[0] = config.accent_color_r;
  look.accent[1] = config.accent_color_g;
  look.accent[2] = config.accent_color_b;
  return look;
}
