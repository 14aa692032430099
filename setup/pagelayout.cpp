#include "setup/pagelayout.h"

namespace {

constexpr size_t kCapacity = 400;
constexpr int kRow = 22;         // a check-box row
constexpr int kSliderRow = 38;   // a label and its slider
constexpr int kHeading = 28;
constexpr int kBox = 18;         // check boxes are square

class Builder {
 public:
  Builder(ControlSpec* out) : out_(out) {}
  size_t count() const { return n_; }

  void page(int page, int sub, int top) {
    page_ = int8_t(page);
    sub_ = int8_t(sub);
    y_ = top;
    tip_ = 0;
  }
  // The tip every following control of the (sub-)page gets unless it has its own.
  void default_tip(uint16_t tip) { tip_ = tip; }
  int y() const { return y_; }
  void skip(int dy) { y_ += dy; }

  ControlSpec& add(CtlKind k, CtlAction a, uint16_t text, int x, int y, int w, int h) {
    static ControlSpec spare;
    if (n_ >= kCapacity) return spare;  // a table this size never comes near the bound
    ControlSpec& s = out_[n_++];
    s = ControlSpec{page_, sub_, k, a, nullptr, nullptr, text, tip_, int16_t(x), int16_t(y),
                    int16_t(w), int16_t(h), kGreyNever, 0, false};
    return s;
  }
  ControlSpec& field(CtlKind k, const char* f, uint16_t text, int x, int y, int w, int h) {
    ControlSpec& s = add(k, CtlAction::Field, text, x, y, w, h);
    s.field = f;
    return s;
  }

  void heading(uint16_t text) {
    add(CtlKind::Title, CtlAction::None, text, kContentLeft, y_, kContentRight - kContentLeft, 24);
    y_ += kHeading;
  }
  void text(uint16_t id, int h = 16) {
    add(CtlKind::Text, CtlAction::None, id, kContentLeft, y_, kContentRight - kContentLeft, h);
    y_ += h + 2;
  }

  // A label with its box at the right end of [x0, x1).
  void check_at(int x0, int x1, uint16_t text, const char* f, uint8_t grey, CtlAction a) {
    add(CtlKind::Text, CtlAction::None, text, x0, y_ + 1, x1 - x0 - kBox - 3, 16).grey = grey;
    ControlSpec& s = add(CtlKind::Check, a, text, x1 - kBox, y_, kBox, kBox);
    s.field = f;
    s.grey = grey;
  }
  void check(uint16_t text, const char* f, uint8_t grey = kGreyNever,
             CtlAction a = CtlAction::Field, int right = kContentRight) {
    check_at(kContentLeft, right, text, f, grey, a);
    y_ += kRow;
  }
  // Two boxes in a row, split at `split` (the middle unless a long label needs more).
  void checks2(uint16_t ta, const char* fa, uint16_t tb, const char* fb,
               int split = (kContentLeft + kContentRight) / 2) {
    // Narrow gaps leave the (often longer, translated) labels as much room as possible.
    check_at(kContentLeft, split - 5, ta, fa, kGreyNever, CtlAction::Field);
    check_at(split + 5, kContentRight, tb, fb, kGreyNever, CtlAction::Field);
    y_ += kRow;
  }

  // A formatted label over its slider.
  ControlSpec& slider(uint16_t label, const char* f, uint8_t grey = kGreyNever,
                      CtlAction a = CtlAction::Field, int right = kContentRight) {
    label_(label, grey);
    ControlSpec& s = add(CtlKind::Slider, a, label, kContentLeft, y_ + 18, right - kContentLeft, 14);
    s.field = f;
    s.grey = grey;
    y_ += kSliderRow;
    return s;
  }
  // One label over two sliders side by side.
  void sliders2(uint16_t label, const char* fa, const char* va, const char* fb) {
    label_(label, kGreyNever);
    const int w = (kContentRight - kContentLeft - 12) / 2;
    ControlSpec& a = field(CtlKind::Slider, fa, label, kContentLeft, y_ + 18, w, 14);
    a.variant = va;
    field(CtlKind::Slider, fb, label, kContentRight - w, y_ + 18, w, 14);
    y_ += kSliderRow;
  }

 private:
  void label_(uint16_t label, uint8_t grey) {
    ControlSpec& t = add(CtlKind::Text, CtlAction::None, label, kContentLeft, y_,
                         kContentRight - kContentLeft, 16);
    t.formatted = true;
    t.grey = grey;
  }

  ControlSpec* out_;
  size_t n_ = 0;
  int8_t page_ = 0, sub_ = -1;
  int y_ = 0;
  uint16_t tip_ = 0;
};

void easy_page(Builder& b) {
  b.page(0, -1, kContentTop);
  b.heading(8801);
  b.slider(7102, nullptr, kGreyNever, CtlAction::Characters);
  b.slider(7103, nullptr, kGreyNever, CtlAction::Density);
  b.check(7104, nullptr, kGreyNever, CtlAction::LowQuality);
  b.check(7105, nullptr, kGreyNever, CtlAction::BootEffect);
  b.skip(10);
  b.check(7115, "check_version");
  // The latest-version line takes the button's place once a check has said so.
  b.add(CtlKind::Button, CtlAction::CheckNow, 7116, kContentLeft - 4, b.y(), 220, 46).grey =
      kGreyWithoutCheck;
  b.add(CtlKind::Text, CtlAction::VersionLatest, 7135, kContentLeft + 4, b.y() + 15,
        kContentRight - kContentLeft - 4, 16);
  b.skip(52);
  b.check(7133, "send_hardware");
  b.check(7134, "send_statistics");
}

void presets_page(Builder& b) {
  b.page(1, -1, kContentTop);
  b.heading(8802);
  b.add(CtlKind::List, CtlAction::PresetList, 0, 165, 85, 315, 307);
  const CtlAction actions[4] = {CtlAction::SavePreset, CtlAction::DeletePreset,
                                CtlAction::ExportPreset, CtlAction::ImportPreset};
  for (int k = 0; k < 4; ++k)
    b.add(CtlKind::Button, actions[k], uint16_t(7201 + k), 160 + (k % 2) * 164, 396 + (k / 2) * 48,
          164, 48);
}

void metrics_page(Builder& b) {
  b.page(2, -1, kContentTop);
  b.heading(8803);
  b.slider(7301, "speed");
  b.sliders2(7302, "columns", "code_metrics", "rows");
  b.sliders2(7303, "release_shift", nullptr, "release_count");
  b.sliders2(7304, "splash_every", nullptr, "splash_factor");
  b.slider(7305, "rotators");
  const int y = b.y();
  b.slider(7306, "stream_length", kGreyNever, CtlAction::Field, kContentRight - kBox - 10);
  ControlSpec& fade = b.field(CtlKind::Check, "fade_out_bottom", 7306, kContentRight - kBox,
                              y + 16, kBox, kBox);
  fade.tip = 7362;
  b.slider(7307, "positive_density");
  b.slider(7308, "negative_density");
}

void appearance_page(Builder& b) {
  b.page(3, -1, kContentTop);
  b.heading(8804);
  b.sliders2(7408, "glowing_tracers", nullptr, "glow_intensity");
  b.sliders2(7409, "char_blur_level", nullptr, "char_englow");
  // Swatches of 40 leave each label 116 pixels ("Glow accent colour:" needs 112).
  const int y = b.y(), mid = (kContentLeft + kContentRight) / 2;
  b.add(CtlKind::Text, CtlAction::None, 7401, kContentLeft, y + 4, mid - kContentLeft - 48, 16);
  b.add(CtlKind::Swatch, CtlAction::BaseSwatch, 7401, mid - 44, y, 40, 24);
  b.add(CtlKind::Text, CtlAction::None, 7413, mid + 4, y + 4, kContentRight - mid - 4 - 44, 16);
  b.add(CtlKind::Swatch, CtlAction::AccentSwatch, 7413, kContentRight - 40, y, 40, 24);
  b.skip(30);
  b.check(7403, "allow_overwrite");
  b.check(7406, "simple_erasers");
  b.check(7407, "keep_pattern");
  b.check(7412, "plain_rotators");
  b.check(7415, "console_start");
  b.check(7414, "jumpin_start");
  b.slider(7411, "speed_variability");
  b.slider(7416, "char_size");
  b.slider(7417, "color_variance");
  b.slider(7418, "intensity_variance");
}

void text_page(Builder& b) {
  b.page(4, -1, kContentTop);
  b.heading(8805);
  b.check(7501, "text_enabled");
  b.slider(7506, "text_interval", kGreyWithoutText);
  const int y = b.y();
  ControlSpec& label = b.add(CtlKind::Text, CtlAction::None, 7502, kContentLeft, y + 1,
                             kContentRight - kContentLeft - 2 * kBox - 16, 16);
  label.grey = kGreyWithoutText;
  b.field(CtlKind::Check, "text_double_speed_in", 7502, kContentRight - 2 * kBox - 8, y, kBox, kBox)
      .grey = kGreyWithoutText;
  b.field(CtlKind::Check, "text_double_speed_out", 7502, kContentRight - kBox, y, kBox, kBox).grey =
      kGreyWithoutText;
  b.skip(kRow);
  b.check(7503, "text_hide_trailer", kGreyWithoutText);
  b.check(7504, "text_repeat", kGreyWithoutText);
  const int ty = b.y() + 4;
  b.add(CtlKind::Text, CtlAction::None, 7505, kContentLeft, ty + 4, 70, 16).grey = kGreyWithoutText;
  for (int k = 0; k < 3; ++k) {
    ControlSpec& e = b.add(CtlKind::Edit, CtlAction::TextLine, 7505, kContentRight - 250,
                           ty + k * 28, 250, 23);
    e.arg = uint8_t(k);
    e.grey = kGreyWithoutText;
  }
  b.skip(4 + 3 * 28 + 4);
  b.check(7507, "text_zoom", kGreyWithoutText);
}

void special_page(Builder& b) {
  b.page(kSpecialPage, -1, kContentTop);
  b.heading(7600);
  b.add(CtlKind::Divider, CtlAction::None, 0, kContentLeft, b.y(), kContentRight - kContentLeft, 8);
  b.skip(12);
  const int top = b.y();
  for (int k = 0; k < kSubPageCount; ++k) {
    ControlSpec& s = b.add(CtlKind::SubButton, CtlAction::SubPage, uint16_t(kSubCaption + k),
                           kContentLeft + (k % 3) * 110 - 1, top + (k / 3) * 50, 110, 50);
    s.tip = uint16_t(kSubTip + k);
    s.arg = uint8_t(k);
  }
  const int sub_top = top + 104;

  b.page(kSpecialPage, 0, sub_top);
  b.default_tip(kSubTip + 0);
  b.heading(6100);
  b.checks2(6101, "dejavu_enabled", 6102, "dejavu_key");
  b.checks2(6103, "dejavu_rewrite", 6107, "dejavu_base_color");
  b.checks2(6108, "dejavu_solid", 6109, "dejavu_randomize");
  b.check(6110, "dejavu_sparse");
  b.slider(6104, "dejavu_interval");
  b.slider(6105, "dejavu_length");
  b.slider(6106, "dejavu_bars");

  b.page(kSpecialPage, 1, sub_top);
  b.default_tip(kSubTip + 1);
  b.heading(6200);
  b.checks2(6201, "bursts_enabled", 6212, "bursts_random_screen");
  // The key labels are long (in Czech up to 170 pixels): whole rows, or most of one.
  b.check(6202, "bursts_key_e");
  b.checks2(6203, "bursts_key_r", 6205, "bursts_random_position", 352);
  b.check(6204, "bursts_key_t");
  b.slider(6206, "bursts_length");
  b.slider(6207, "bursts_width");
  b.slider(6208, "bursts_interval_e");
  b.slider(6209, "bursts_interval_r");
  b.slider(6210, "bursts_interval_t");

  b.page(kSpecialPage, 2, sub_top);
  b.default_tip(kSubTip + 2);
  b.heading(6300);
  b.checks2(6601, "crash_enabled", 6602, "crash_key");
  b.slider(6603, "crash_interval");
  b.slider(6604, "crash_effects");
  b.checks2(6611, "crash_flashes", 6612, "crash_dirty_flashes");
  b.checks2(6613, "crash_dejavu", 6614, "crash_drops");
  b.checks2(6615, "crash_lightnings", 6616, "crash_bursts");
  b.checks2(6617, "crash_small_bursts", 6619, "crash_superman");
  b.check(6618, "crash_error_flashes");

  b.page(kSpecialPage, 3, sub_top);
  b.default_tip(kSubTip + 3);
  b.heading(6400);
  // The two long labels get whole rows.
  b.check(6301, "smallb_enabled");
  b.check(6303, "smallb_random_screen");
  b.checks2(6302, "smallb_key", 6310, "smallb_random_sizes");
  b.checks2(6311, "smallb_blend_out", 6312, "smallb_solid");
  b.slider(6304, "smallb_width");
  b.slider(6305, "smallb_interval");
  b.slider(6306, "smallb_length");
  b.slider(6307, "smallb_bursts");
  b.slider(6309, "smallb_size");

  b.page(kSpecialPage, 4, sub_top);
  b.default_tip(kSubTip + 4);
  b.heading(6500);
  b.checks2(6401, "drops_enabled", 6402, "drops_key");
  b.slider(6403, "drops_interval");
  b.slider(6404, "drops_number");

  b.page(kSpecialPage, 5, sub_top);
  b.default_tip(kSubTip + 5);
  b.heading(6600);
  // "Enable superman flashing:" needs more than half a row; both effects alike.
  b.check(6501, "lightnings_enabled");
  b.check(6502, "lightnings_key");
  b.slider(6503, "lightnings_interval");
  b.slider(6504, "lightnings_speed");
  b.heading(6520);
  b.check(6521, "superman_enabled");
  b.check(6522, "superman_key");
  b.slider(6523, "superman_interval");
  b.slider(6524, "superman_speed");
}

void global_page(Builder& b) {
  b.page(6, -1, kContentTop);
  b.heading(8807);
  b.slider(7701, "motion_blur_depth");
  b.slider(7702, "vertical_blur_level");
  b.slider(7703, "halo");
  b.check(7704, "render_last_frame");
  b.check(7705, "sharper_halo");
  b.check(7706, "sharper_vertical_blur");
  b.check(7707, "radial_blur");
  b.slider(7708, "radial_diffuse");
}

void properties_page(Builder& b) {
  b.page(7, -1, kContentTop);
  b.heading(7720);
  b.text(8818, 44);
  b.skip(4);
  const int narrow = kContentRight - 64;  // room for the volume slider at the right
  const int top = b.y();
  b.check(7721, "show_fps", kGreyNever, CtlAction::Field, narrow);
  b.check(7722, "reduce_hw_usage", kGreyNever, CtlAction::Field, narrow);
  b.check(7723, "sound_enabled", kGreyNever, CtlAction::Field, narrow);
  b.check(7725, "detect_media_player", kGreyNever, CtlAction::Field, narrow);
  b.check(7726, "low_textures", kGreyNever, CtlAction::Field, narrow);
  b.check(7727, "allow_keyboard", kGreyNever, CtlAction::Field, narrow);
  b.check(7728, "allow_mouse", kGreyNever, CtlAction::Field, narrow);
  b.add(CtlKind::Text, CtlAction::None, 7724, narrow + 8, top, kContentRight - narrow - 8, 16)
      .grey = kGreyWithoutSound;
  b.field(CtlKind::VSlider, "volume", 7724, kContentRight - 34, top + 20, 18, b.y() - top - 24)
      .grey = kGreyWithoutSound;
  b.slider(7729, "texture_filter");
  b.check(7730, "anisotropic");
  b.text(7735);
  const int y = b.y();
  b.add(CtlKind::Combo, CtlAction::Resolution, 7735, kContentLeft, y, 150, 240);
  b.add(CtlKind::Combo, CtlAction::Depth, 7735, kContentLeft + 156, y, 80, 240);
  b.add(CtlKind::Combo, CtlAction::Rate, 7735, kContentLeft + 242, y, kContentRight - kContentLeft - 242, 240);
  b.skip(30);
  b.checks2(7740, "always_on_top", 7741, "fade_out");
}

void about_page(Builder& b) {
  b.page(8, -1, kContentTop + 20);
  b.add(CtlKind::Title, CtlAction::Version, 7801, kContentLeft, b.y(), kContentRight - kContentLeft, 40);
  b.skip(70);
  b.add(CtlKind::Title, CtlAction::None, 7802, kContentLeft, b.y(), kContentRight - kContentLeft, 40);
  b.skip(52);
  for (int k = 0; k < 2; ++k) {
    ControlSpec& s = b.add(CtlKind::Link, CtlAction::Mail, uint16_t(7803 + k), kContentLeft + 20,
                           b.y(), kContentRight - kContentLeft - 40, 18);
    s.arg = uint8_t(k);
    b.skip(26);
  }
}

ControlSpec table[kCapacity];
size_t table_count = 0;

}  // namespace

const char kProductAddress[] = "www.korvexpellory.example";
const char* const kAuthorAddresses[2] = {"author@korvexpellory.example",
                                         "support@korvexpellory.example"};

const ControlSpec* setup_controls(size_t* count) {
  if (table_count == 0) {
    Builder b(table);
    easy_page(b);
    presets_page(b);
    metrics_page(b);
    appearance_page(b);
    text_page(b);
    special_page(b);
    global_page(b);
    properties_page(b);
    about_page(b);
    table_count = b.count();
  }
  if (count) *count = table_count;
  return table;
}

bool control_enabled(const ControlSpec& s, const ConfigRecord& c, const LocalConfigRecord& l) {
  if ((s.grey & kGreyWithoutText) && !c.text_enabled) return false;
  if ((s.grey & kGreyWithoutSound) && !l.sound_enabled) return false;
  if ((s.grey & kGreyWithoutCheck) && !l.check_version) return false;
  return true;
}
