/*
 * Builds the table of every setup-window control, from page 0 to page 8 and the Special page's
 * sub-pages. Builder appends ControlSpec entries to a caller's array and tracks the current page,
 * the sub-page, a running y position and a default tip. Each page function moves y down as it adds
 * rows. buildTable calls the page functions in a fixed order. setupControls builds the table once
 * and hands out the same array after that. controlEnabled decides, from a spec's grey bits and the
 * two records, whether a control is usable.
 */
#include "setup/pagelayout.h"

namespace {

// The size of the fixed table. add stops storing specs once this many have been added.
constexpr size_t kCapacity = 400;
constexpr int kRow = 22;         // a check-box row
constexpr int kSliderRow = 38;   // a label and its slider
// The height of a heading row: a 24-pixel title plus a 4-pixel gap.
constexpr int kHeading = 28;
constexpr int kBox = 18;         // check boxes are square

// Its out_ array must hold kCapacity specs. Calling page() starts a new page or sub-page, and
// every later add is tagged with that page.
class Builder {
 public:
  Builder(ControlSpec* out) : out_(out) {}
  size_t count() const { return n_; }

  // Resets y and the default tip, so a previous sub-page's tip does not carry over. A sub index of
  // -1 marks a page that is not a sub-page.
  void page(int page, int sub, int top) {
    page_ = int8_t(page);
    sub_ = int8_t(sub);
    y_ = top;
    tip_ = 0;
  }
  // The tip every following control of the (sub-)page gets unless it has its own.
  void defaultTip(uint16_t tip) { tip_ = tip; }
  int y() const { return y_; }
  void skip(int dy) { y_ += dy; }

  // Each new spec takes the current page, sub-page and tip, with no field, kGreyNever, arg 0 and
  // not formatted. It returns a reference, so callers can set grey, tip or arg afterwards.
  ControlSpec& add(CtlKind k, CtlAction a, uint16_t text, int x, int y, int w, int h) {
    if (n_ >= kCapacity) return spare_;  // a table this size never comes near the bound
    ControlSpec& s = out_[n_++];
    s = ControlSpec{page_, sub_, k, a, nullptr, nullptr, text, tip_, int16_t(x), int16_t(y),
                    int16_t(w), int16_t(h), kGreyNever, 0, false};
    return s;
  }
  // Sets up a control that edits the named config field, using the kField action.
  ControlSpec& field(CtlKind k, const char* f, uint16_t text, int x, int y, int w, int h) {
    ControlSpec& s = add(k, CtlAction::kField, text, x, y, w, h);
    s.field = f;
    return s;
  }

  // A full-width title, 24 pixels high, after which y moves on by kHeading.
  void heading(uint16_t text) {
    add(CtlKind::kTitle, CtlAction::kNone, text, kContentLeft, y_, kContentRight - kContentLeft, 24);
    y_ += kHeading;
  }
  // Leaves a 2-pixel gap under the text.
  void text(uint16_t id, int h = 16) {
    add(CtlKind::kText, CtlAction::kNone, id, kContentLeft, y_, kContentRight - kContentLeft, h);
    y_ += h + 2;
  }

  // A label with its box at the right end of [x0, x1).
  void checkAt(int x0, int x1, uint16_t text, const char* f, uint8_t grey, CtlAction a) {
    // The label sits 1 pixel below the box top and stops 3 pixels before the box. The label and
    // the box share the text id and the grey bits, so they grey out together.
    add(CtlKind::kText, CtlAction::kNone, text, x0, y_ + 1, x1 - x0 - kBox - 3, 16).grey = grey;
    ControlSpec& s = add(CtlKind::kCheck, a, text, x1 - kBox, y_, kBox, kBox);
    s.field = f;
    s.grey = grey;
  }
  // One check-box row, 22 pixels high. A narrower right edge moves the box to the left.
  void check(uint16_t text, const char* f, uint8_t grey = kGreyNever,
             CtlAction a = CtlAction::kField, int right = kContentRight) {
    checkAt(kContentLeft, right, text, f, grey, a);
    y_ += kRow;
  }
  // Two boxes in a row, split at `split` (the middle unless a long label needs more).
  void checks2(uint16_t ta, const char* fa, uint16_t tb, const char* fb,
               int split = (kContentLeft + kContentRight) / 2) {
    // Narrow gaps leave the (often longer, translated) labels as much room as possible.
    checkAt(kContentLeft, split - 5, ta, fa, kGreyNever, CtlAction::kField);
    // Together the two gaps leave 10 pixels between the first box and the second label.
    checkAt(split + 5, kContentRight, tb, fb, kGreyNever, CtlAction::kField);
    y_ += kRow;
  }

  // A formatted label over its slider.
  ControlSpec& slider(uint16_t label, const char* f, uint8_t grey = kGreyNever,
                      CtlAction a = CtlAction::kField, int right = kContentRight) {
    // The label sits at y, and the slider sits 18 pixels below it and is 14 pixels high. Both
    // share the label id, and the whole row advances 38 pixels.
    sliderLabel(label, grey);
    ControlSpec& s = add(CtlKind::kSlider, a, label, kContentLeft, y_ + 18, right - kContentLeft, 14);
    s.field = f;
    s.grey = grey;
    y_ += kSliderRow;
    return s;
  }
  // One label over two sliders side by side.
  void sliders2(uint16_t label, const char* fa, const char* va, const char* fb) {
    sliderLabel(label, kGreyNever);
    // Each slider gets half of the content width less a 12-pixel gap. For example, a width of 300
    // gives two sliders of 144 pixels with 12 pixels between them.
    const int w = (kContentRight - kContentLeft - 12) / 2;
    ControlSpec& a = field(CtlKind::kSlider, fa, label, kContentLeft, y_ + 18, w, 14);
    // Only the left slider gets a variant.
    a.variant = va;
    field(CtlKind::kSlider, fb, label, kContentRight - w, y_ + 18, w, 14);
    y_ += kSliderRow;
  }

 private:
  // formatted marks the label as one whose text is rebuilt from the config values instead of shown
  // as it is.
  void sliderLabel(uint16_t label, uint8_t grey) {
    ControlSpec& t = add(CtlKind::kText, CtlAction::kNone, label, kContentLeft, y_,
                         kContentRight - kContentLeft, 16);
    t.formatted = true;
    t.grey = grey;
  }

  ControlSpec* out_;
  // Receives the writes made past kCapacity, so the returned reference is always valid.
  ControlSpec spare_ = {};
  size_t n_ = 0;
  // Before the first call to page(), added specs are tagged with page 0 and no sub-page.
  int8_t page_ = 0, sub_ = -1;
  int y_ = 0;
  uint16_t tip_ = 0;
};

void easyPage(Builder& b) {
  b.page(0, -1, kContentTop);
  b.heading(IDS_PAGE_EASY);
  // These two sliders and the two check boxes below have no field; their actions handle them.
  b.slider(IDS_CHARACTERS, nullptr, kGreyNever, CtlAction::kCharacters);
  b.slider(IDS_DENSITY, nullptr, kGreyNever, CtlAction::kDensity);
  b.check(IDS_LOW_QUALITY, nullptr, kGreyNever, CtlAction::kLowQuality);
  b.check(IDS_BOOT_EFFECT, nullptr, kGreyNever, CtlAction::kBootEffect);
  b.skip(10);
  b.check(IDS_CHECK_VERSION, "check_version");
  // The latest-version line takes the button's place once a check has said so.
  b.add(CtlKind::kButton, CtlAction::kCheckNow, IDS_CHECK_NOW, kContentLeft - 4, b.y(), 220, 46).grey =
      kGreyWithoutCheck;
  b.add(CtlKind::kText, CtlAction::kVersionLatest, IDS_VERSION_LATEST, kContentLeft + 4, b.y() + 15,
        kContentRight - kContentLeft - 4, 16);
  // Skips the 46-pixel button plus 6 pixels, because these two controls do not move y themselves.
  b.skip(52);
  b.check(IDS_SEND_HARDWARE, "send_hardware");
  b.check(IDS_SEND_STATISTICS, "send_statistics");
}

void presetsPage(Builder& b) {
  b.page(1, -1, kContentTop);
  b.heading(IDS_PAGE_PRESETS);
  // The list has fixed coordinates that do not depend on the running y.
  b.add(CtlKind::kList, CtlAction::kPresetList, 0, 165, 85, 315, 307);
  const CtlAction actions[4] = {CtlAction::kSavePreset, CtlAction::kDeletePreset,
                                CtlAction::kExportPreset, CtlAction::kImportPreset};
  // A 2 by 2 grid of 164 by 48 buttons whose text ids follow on from IDS_SAVE_PRESET. For example,
  // k = 3 lands at x 324 and y 444.
  for (int k = 0; k < 4; ++k)
    b.add(CtlKind::kButton, actions[k], uint16_t(IDS_SAVE_PRESET + k), 160 + (k % 2) * 164, 396 + (k / 2) * 48,
          164, 48);
}

void metricsPage(Builder& b) {
  b.page(2, -1, kContentTop);
  b.heading(IDS_PAGE_METRICS);
  b.slider(IDS_SPEED, "speed");
  // The columns slider alone carries the variant "code_metrics".
  b.sliders2(IDS_GRID, "columns", "code_metrics", "rows");
  b.sliders2(IDS_RELEASE, "release_shift", nullptr, "release_count");
  b.sliders2(IDS_SPLASH, "splash_every", nullptr, "splash_factor");
  b.slider(IDS_ROTATORS, "rotators");
  // y is taken before the slider moves it, so the fade check box can sit in the same row, just
  // right of the narrowed slider.
  const int y = b.y();
  b.slider(IDS_STREAM_LENGTH, "stream_length", kGreyNever, CtlAction::kField, kContentRight - kBox - 10);
  ControlSpec& fade = b.field(CtlKind::kCheck, "fade_out_bottom", IDS_STREAM_LENGTH, kContentRight - kBox,
                              y + 16, kBox, kBox);
  // This box is given its own tip because the page has no default tip.
  fade.tip = IDS_FADE_OUT_BOTTOM_TIP;
  b.slider(IDS_POSITIVE_DENSITY, "positive_density");
  b.slider(IDS_NEGATIVE_DENSITY, "negative_density");
}

void appearancePage(Builder& b) {
  b.page(3, -1, kContentTop);
  b.heading(IDS_PAGE_APPEARANCE);
  b.sliders2(IDS_GLOW, "glowing_tracers", nullptr, "glow_intensity");
  b.sliders2(IDS_CHAR_BLUR, "char_blur_level", nullptr, "char_englow");
  // Swatches of 40 leave each label 116 pixels ("Glow accent colour:" needs 112).
  const int y = b.y(), mid = (kContentLeft + kContentRight) / 2;
  // Each label ends 4 pixels before its 40-pixel swatch, and the swatches are placed around the
  // middle of the content area and at its right edge.
  b.add(CtlKind::kText, CtlAction::kNone, IDS_BASE_COLOUR, kContentLeft, y + 4, mid - kContentLeft - 48, 16);
  b.add(CtlKind::kSwatch, CtlAction::kBaseSwatch, IDS_BASE_COLOUR, mid - 44, y, 40, 24);
  b.add(CtlKind::kText, CtlAction::kNone, IDS_ACCENT_COLOUR, mid + 4, y + 4, kContentRight - mid - 4 - 44, 16);
  b.add(CtlKind::kSwatch, CtlAction::kAccentSwatch, IDS_ACCENT_COLOUR, kContentRight - 40, y, 40, 24);
  // Skips the 24-pixel swatch row plus 6 pixels, because add does not move y.
  b.skip(30);
  b.check(IDS_ALLOW_OVERWRITE, "allow_overwrite");
  b.check(IDS_SIMPLE_ERASERS, "simple_erasers");
  b.check(IDS_KEEP_PATTERN, "keep_pattern");
  b.check(IDS_PLAIN_ROTATORS, "plain_rotators");
  b.check(IDS_CONSOLE_START, "console_start");
  b.check(IDS_JUMPIN_START, "jumpin_start");
  b.slider(IDS_SPEED_VARIABILITY, "speed_variability");
  b.slider(IDS_CHAR_SIZE, "char_size");
  b.slider(IDS_COLOR_VARIANCE, "color_variance");
  b.slider(IDS_INTENSITY_VARIANCE, "intensity_variance");
}

void textPage(Builder& b) {
  b.page(4, -1, kContentTop);
  b.heading(IDS_PAGE_TEXT);
  b.check(IDS_TEXT_ENABLED, "text_enabled");
  // Greyed, like everything below it, while text is disabled.
  b.slider(IDS_TEXT_INTERVAL, "text_interval", kGreyWithoutText);
  const int y = b.y();
  ControlSpec& label = b.add(CtlKind::kText, CtlAction::kNone, IDS_TEXT_DOUBLE_SPEED, kContentLeft, y + 1,
                             kContentRight - kContentLeft - 2 * kBox - 16, 16);
  label.grey = kGreyWithoutText;
  b.field(CtlKind::kCheck, "text_double_speed_in", IDS_TEXT_DOUBLE_SPEED, kContentRight - 2 * kBox - 8, y, kBox, kBox)
      .grey = kGreyWithoutText;
  b.field(CtlKind::kCheck, "text_double_speed_out", IDS_TEXT_DOUBLE_SPEED, kContentRight - kBox, y, kBox, kBox).grey =
      kGreyWithoutText;
  // Moves y by hand, because this row was built with add and field instead of check.
  b.skip(kRow);
  b.check(IDS_TEXT_HIDE_TRAILER, "text_hide_trailer", kGreyWithoutText);
  b.check(IDS_TEXT_REPEAT, "text_repeat", kGreyWithoutText);
  // Three edit lines, 23 pixels high on a 28-pixel pitch, each with arg 0, 1 or 2 to say which
  // line it edits.
  const int ty = b.y() + 4;
  b.add(CtlKind::kText, CtlAction::kNone, IDS_TEXT_LINES, kContentLeft, ty + 4, 70, 16).grey = kGreyWithoutText;
  for (int k = 0; k < 3; ++k) {
    ControlSpec& e = b.add(CtlKind::kEdit, CtlAction::kTextLine, IDS_TEXT_LINES, kContentRight - 250,
                           ty + k * 28, 250, 23);
    e.arg = uint8_t(k);
    e.grey = kGreyWithoutText;
  }
  // Covers the 4-pixel top margin, the three 28-pixel lines and a 4-pixel bottom margin.
  b.skip(4 + 3 * 28 + 4);
  b.check(IDS_TEXT_ZOOM, "text_zoom", kGreyWithoutText);
}

void specialPage(Builder& b) {
  b.page(kSpecialPage, -1, kContentTop);
  b.heading(IDS_SPECIAL_HEADING);
  // An 8-pixel divider, followed by a 12-pixel skip before the buttons.
  b.add(CtlKind::kDivider, CtlAction::kNone, 0, kContentLeft, b.y(), kContentRight - kContentLeft, 8);
  b.skip(12);
  const int top = b.y();
  // Three buttons to a row, each 110 by 50. Caption and tip ids follow on from kSubCaption and
  // kSubTip, and arg holds the sub-page index. For example, k = 4 lands in column 1 of row 1.
  for (int k = 0; k < kSubPageCount; ++k) {
    ControlSpec& s = b.add(CtlKind::kSubButton, CtlAction::kSubPage, uint16_t(kSubCaption + k),
                           kContentLeft + (k % 3) * 110 - 1, top + (k / 3) * 50, 110, 50);
    s.tip = uint16_t(kSubTip + k);
    s.arg = uint8_t(k);
  }
}

// The Special effects page's six sub-pages, below its heading and sub-page buttons.
constexpr int kSubPageTop = kContentTop + kHeading + 12 + 104;

void dejavuSubPage(Builder& b) {
  // Each sub-page uses the same index as its button's arg, and its default tip is the same tip as
  // that button.
  b.page(kSpecialPage, 0, kSubPageTop);
  b.defaultTip(kSubTip + 0);
  b.heading(IDS_DEJAVU_HEADING);
  b.checks2(IDS_DEJAVU_ENABLED, "dejavu_enabled", IDS_DEJAVU_KEY, "dejavu_key");
  b.checks2(IDS_DEJAVU_REWRITE, "dejavu_rewrite", IDS_DEJAVU_BASE_COLOR, "dejavu_base_color");
  b.checks2(IDS_DEJAVU_SOLID, "dejavu_solid", IDS_DEJAVU_RANDOMIZE, "dejavu_randomize");
  b.check(IDS_DEJAVU_SPARSE, "dejavu_sparse");
  b.slider(IDS_DEJAVU_INTERVAL, "dejavu_interval");
  b.slider(IDS_DEJAVU_LENGTH, "dejavu_length");
  b.slider(IDS_DEJAVU_BARS, "dejavu_bars");
}

void burstsSubPage(Builder& b) {
  b.page(kSpecialPage, 1, kSubPageTop);
  b.defaultTip(kSubTip + 1);
  b.heading(IDS_BURSTS_HEADING);
  b.checks2(IDS_BURSTS_ENABLED, "bursts_enabled", IDS_BURSTS_RANDOM_SCREEN, "bursts_random_screen");
  // The key labels are long (in Czech up to 170 pixels): whole rows, or most of one.
  b.check(IDS_BURSTS_KEY_E, "bursts_key_e");
  // A split at 352 gives the long key label more than half the row.
  b.checks2(IDS_BURSTS_KEY_R, "bursts_key_r", IDS_BURSTS_RANDOM_POSITION, "bursts_random_position", 352);
  b.check(IDS_BURSTS_KEY_T, "bursts_key_t");
  b.slider(IDS_BURSTS_LENGTH, "bursts_length");
  b.slider(IDS_BURSTS_WIDTH, "bursts_width");
  b.slider(IDS_BURSTS_INTERVAL_E, "bursts_interval_e");
  b.slider(IDS_BURSTS_INTERVAL_R, "bursts_interval_r");
  b.slider(IDS_BURSTS_INTERVAL_T, "bursts_interval_t");
}

void crashSubPage(Builder& b) {
  b.page(kSpecialPage, 2, kSubPageTop);
  b.defaultTip(kSubTip + 2);
  b.heading(IDS_CRASH_HEADING);
  b.checks2(IDS_CRASH_ENABLED, "crash_enabled", IDS_CRASH_KEY, "crash_key");
  b.slider(IDS_CRASH_INTERVAL, "crash_interval");
  b.slider(IDS_CRASH_EFFECTS, "crash_effects");
  b.checks2(IDS_CRASH_FLASHES, "crash_flashes", IDS_CRASH_DIRTY_FLASHES, "crash_dirty_flashes");
  b.checks2(IDS_CRASH_DEJAVU, "crash_dejavu", IDS_CRASH_DROPS, "crash_drops");
  b.checks2(IDS_CRASH_LIGHTNINGS, "crash_lightnings", IDS_CRASH_BURSTS, "crash_bursts");
  b.checks2(IDS_CRASH_SMALL_BURSTS, "crash_small_bursts", IDS_CRASH_SUPERMAN, "crash_superman");
  b.check(IDS_CRASH_ERROR_FLASHES, "crash_error_flashes");
}

void smallBurstsSubPage(Builder& b) {
  b.page(kSpecialPage, 3, kSubPageTop);
  b.defaultTip(kSubTip + 3);
  b.heading(IDS_SMALLB_HEADING);
  // The two long labels get whole rows.
  b.check(IDS_SMALLB_ENABLED, "smallb_enabled");
  b.check(IDS_SMALLB_RANDOM_SCREEN, "smallb_random_screen");
  b.checks2(IDS_SMALLB_KEY, "smallb_key", IDS_SMALLB_RANDOM_SIZES, "smallb_random_sizes");
  b.checks2(IDS_SMALLB_BLEND_OUT, "smallb_blend_out", IDS_SMALLB_SOLID, "smallb_solid");
  b.slider(IDS_SMALLB_WIDTH, "smallb_width");
  b.slider(IDS_SMALLB_INTERVAL, "smallb_interval");
  b.slider(IDS_SMALLB_LENGTH, "smallb_length");
  b.slider(IDS_SMALLB_BURSTS, "smallb_bursts");
  b.slider(IDS_SMALLB_SIZE, "smallb_size");
}

void dropsSubPage(Builder& b) {
  b.page(kSpecialPage, 4, kSubPageTop);
  b.defaultTip(kSubTip + 4);
  b.heading(IDS_OTHER_HEADING);
  b.checks2(IDS_DROPS_ENABLED, "drops_enabled", IDS_DROPS_KEY, "drops_key");
  b.slider(IDS_DROPS_INTERVAL, "drops_interval");
  b.slider(IDS_DROPS_NUMBER, "drops_number");
}

void lightningsSubPage(Builder& b) {
  b.page(kSpecialPage, 5, kSubPageTop);
  b.defaultTip(kSubTip + 5);
  b.heading(IDS_LIGHTNINGS_HEADING);
  // "Enable superman flashing:" needs more than half a row; both effects alike.
  b.check(IDS_LIGHTNINGS_ENABLED, "lightnings_enabled");
  b.check(IDS_LIGHTNINGS_KEY, "lightnings_key");
  b.slider(IDS_LIGHTNINGS_INTERVAL, "lightnings_interval");
  b.slider(IDS_LIGHTNINGS_SPEED, "lightnings_speed");
  // A second heading inside the same sub-page, which continues at the current y.
  b.heading(IDS_SUPERMAN_HEADING);
  b.check(IDS_SUPERMAN_ENABLED, "superman_enabled");
  b.check(IDS_SUPERMAN_KEY, "superman_key");
  b.slider(IDS_SUPERMAN_INTERVAL, "superman_interval");
  b.slider(IDS_SUPERMAN_SPEED, "superman_speed");
}

void globalPage(Builder& b) {
  b.page(6, -1, kContentTop);
  b.heading(IDS_PAGE_GLOBAL);
  b.slider(IDS_MOTION_BLUR_DEPTH, "motion_blur_depth");
  b.slider(IDS_VERTICAL_BLUR_LEVEL, "vertical_blur_level");
  b.slider(IDS_HALO, "halo");
  b.check(IDS_RENDER_LAST_FRAME, "render_last_frame");
  b.check(IDS_SHARPER_HALO, "sharper_halo");
  b.check(IDS_SHARPER_VERTICAL_BLUR, "sharper_vertical_blur");
  b.check(IDS_RADIAL_BLUR, "radial_blur");
  b.slider(IDS_RADIAL_DIFFUSE, "radial_diffuse");
}

void propertiesPage(Builder& b) {
  b.page(7, -1, kContentTop);
  b.heading(IDS_PROPERTIES_HEADING);
  // A 44-pixel block of text, tall enough for more than one line.
  b.text(IDS_PAGE_PROPERTIES_TIP, 44);
  b.skip(4);
  const int narrow = kContentRight - 64;  // room for the volume slider at the right
  // Kept so that the volume label and the vertical slider line up with the first check box.
  const int top = b.y();
  b.check(IDS_SHOW_FPS, "show_fps", kGreyNever, CtlAction::kField, narrow);
  b.check(IDS_REDUCE_HW_USAGE, "reduce_hw_usage", kGreyNever, CtlAction::kField, narrow);
  b.check(IDS_SOUND_ENABLED, "sound_enabled", kGreyNever, CtlAction::kField, narrow);
  b.check(IDS_DETECT_MEDIA_PLAYER, "detect_media_player", kGreyNever, CtlAction::kField, narrow);
  b.check(IDS_LOW_TEXTURES, "low_textures", kGreyNever, CtlAction::kField, narrow);
  b.check(IDS_ALLOW_KEYBOARD, "allow_keyboard", kGreyNever, CtlAction::kField, narrow);
  b.check(IDS_ALLOW_MOUSE, "allow_mouse", kGreyNever, CtlAction::kField, narrow);
  b.add(CtlKind::kText, CtlAction::kNone, IDS_VOLUME, narrow + 8, top, kContentRight - narrow - 8, 16)
      .grey = kGreyWithoutSound;
  // The slider's height comes from the seven check rows just added: 7 times 22, minus 24, gives
  // 130 pixels starting 20 below top.
  b.field(CtlKind::kVSlider, "volume", IDS_VOLUME, kContentRight - 34, top + 20, 18, b.y() - top - 24)
      .grey = kGreyWithoutSound;
  b.slider(IDS_TEXTURE_FILTER, "texture_filter");
  b.check(IDS_ANISOTROPIC, "anisotropic");
  b.text(IDS_SCREEN_RESOLUTION);
  const int y = b.y();
  // The three combo boxes share one row and the IDS_SCREEN_RESOLUTION text, and the rate box takes
  // whatever width is left.
  b.add(CtlKind::kCombo, CtlAction::kResolution, IDS_SCREEN_RESOLUTION, kContentLeft, y, 150, 240);
  b.add(CtlKind::kCombo, CtlAction::kDepth, IDS_SCREEN_RESOLUTION, kContentLeft + 156, y, 80, 240);
  b.add(CtlKind::kCombo, CtlAction::kRate, IDS_SCREEN_RESOLUTION, kContentLeft + 242, y, kContentRight - kContentLeft - 242, 240);
  b.skip(30);
  b.checks2(IDS_ALWAYS_ON_TOP, "always_on_top", IDS_FADE_OUT, "fade_out");
}

void aboutPage(Builder& b) {
  // This page has no heading; it starts 20 pixels lower instead.
  b.page(8, -1, kContentTop + 20);
  b.add(CtlKind::kTitle, CtlAction::kVersion, IDS_VERSION, kContentLeft, b.y(), kContentRight - kContentLeft, 40);
  b.skip(70);
  b.add(CtlKind::kTitle, CtlAction::kNone, IDS_AUTHOR_DETAILS, kContentLeft, b.y(), kContentRight - kContentLeft, 40);
  b.skip(52);
  for (int k = 0; k < 2; ++k) {
    // Two links whose text ids follow on from IDS_MAIL_AUTHOR, with arg 0 and 1. kAuthorAddresses
    // has two entries.
    ControlSpec& s = b.add(CtlKind::kLink, CtlAction::kMail, uint16_t(IDS_MAIL_AUTHOR + k), kContentLeft + 20,
                           b.y(), kContentRight - kContentLeft - 40, 18);
    s.arg = uint8_t(k);
    b.skip(26);
  }
}

struct ControlTable {
  ControlSpec specs[kCapacity];
  size_t count;
};

// The order of these calls decides the order of the table. Every page call resets y, so the pages
// do not depend on one another's heights.
ControlTable buildTable() {
  ControlTable t = {};
  Builder b(t.specs);
  easyPage(b);
  presetsPage(b);
  metricsPage(b);
  appearancePage(b);
  textPage(b);
  specialPage(b);
  dejavuSubPage(b);
  burstsSubPage(b);
  crashSubPage(b);
  smallBurstsSubPage(b);
  dropsSubPage(b);
  lightningsSubPage(b);
  globalPage(b);
  propertiesPage(b);
  aboutPage(b);
  t.count = b.count();
  return t;
}

}  // namespace

const char kProductAddress[] = "www.korvexpellory.example";
const char* const kAuthorAddresses[2] = {"author@korvexpellory.example",
                                         "support@korvexpellory.example"};

const ControlSpec* setupControls(size_t* count) {
  static const ControlTable kTable = buildTable();  // built at the first call, never changed
  // The count is written only when the caller passes somewhere to put it.
  if (count) *count = kTable.count;
  return kTable.specs;
}

// Each grey bit names a condition, and any bit whose condition fails disables the control. A spec
// with none of the three bits set is always enabled.
bool controlEnabled(const ControlSpec& s, const ConfigRecord& c, const LocalConfigRecord& l) {
  if ((s.grey & kGreyWithoutText) && !c.text_enabled) return false;
  if ((s.grey & kGreyWithoutSound) && !l.sound_enabled) return false;
  if ((s.grey & kGreyWithoutCheck) && !l.check_version) return false;
  return true;
}
