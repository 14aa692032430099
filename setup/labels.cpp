#include "setup/labels.h"

#include <cstring>

#include "setup/easypage.h"

namespace {

constexpr unsigned kSuffixSt = 8701, kSuffixNd = 8702, kSuffixRd = 8703, kSuffixTh = 8704;
constexpr unsigned kDensityWords = 7120;
constexpr unsigned kFilterWords = 7731;
constexpr int kOnlyByKey = 255;

const char* safe(TextLookup text, unsigned id) {
  const char* s = text ? text(id) : nullptr;
  return s ? s : "";
}

// "st" for 1, "nd" for 2, "th" otherwise: release every 1st, 2nd, 4th, 8th ... tick.
unsigned power_suffix(int64_t n) { return n == 1 ? kSuffixSt : n == 2 ? kSuffixNd : kSuffixTh; }

// "st", "nd", "rd" for 1, 2, 3 and "th" otherwise.
unsigned ordinal_suffix(int64_t n) {
  return n == 1 ? kSuffixSt : n == 2 ? kSuffixNd : n == 3 ? kSuffixRd : kSuffixTh;
}

// As ordinal_suffix, but a level of 0 (off) gets no suffix at all.
const char* level_suffix(TextLookup text, int64_t n) {
  return n == 0 ? "" : safe(text, ordinal_suffix(n));
}

int64_t clamp64(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Percent of a 0..1 (or larger) float, truncated; a NaN reads as 0.
int64_t hundredths(float v) {
  const double d = double(v) * 100.0;
  if (!(d == d)) return 0;
  return static_cast<int64_t>(d > 1e12 ? 1e12 : d < -1e12 ? -1e12 : d);
}


// Effect intervals: value + 1 screens, or 0 and the effect's key-only text.
void interval_args(int64_t v, unsigned key_only, TextLookup text, LabelArgs* out) {
  out->count = 2;
  if (v == kOnlyByKey) {
    out->args[0] = arg_int(0);
    out->args[1] = arg_text(safe(text, key_only));
  } else {
    out->args[0] = arg_int(v + 1);
    out->args[1] = arg_text(safe(text, screen_word_id(int(clamp64(v + 1, -1, 1000)))));
  }
}

void one(LabelArgs* out, FormatArg a) {
  out->count = 1;
  out->args[0] = a;
}

void two(LabelArgs* out, FormatArg a, FormatArg b) {
  out->count = 2;
  out->args[0] = a;
  out->args[1] = b;
}

}  // namespace

const unsigned kFormattedLabels[] = {
    7102, 7103, 7301, 7302, 7303, 7304, 7305, 7306, 7307, 7308, 7408, 7409, 7411, 7416,
    7417, 7418, 7506, 7701, 7702, 7703, 7708, 7729, 6104, 6208, 6209, 6210, 6305, 6403,
    6503, 6523, 6603, 6105, 6106, 6206, 6207, 6304, 6306, 6307, 6309, 6404, 6504, 6524, 6604,
};
const size_t kFormattedLabelCount = sizeof kFormattedLabels / sizeof kFormattedLabels[0];

unsigned screen_word_id(int n) {
  if (n == 1) return 8711;
  if (n >= 2 && n <= 4) return 8710 + unsigned(n);
  return 8715;
}

bool label_args(unsigned id, const ConfigRecord& c, const LocalConfigRecord& l, TextLookup text,
                LabelArgs* out) {
  *out = LabelArgs{};
  out->format_id = id;
  switch (id) {
    case 7102:
    case 7302: two(out, arg_int(c.columns), arg_int(c.rows)); return true;
    case 7103:
      one(out, arg_text(safe(text, kDensityWords + unsigned(density_level_of(c)))));
      return true;
    case 7301: one(out, arg_real(c.speed)); return true;
    case 7303: {
      const int64_t every = int64_t(1) << clamp64(c.release_shift, 0, 30);
      out->count = 3;
      out->args[0] = arg_int(every);
      out->args[1] = arg_text(safe(text, power_suffix(every)));
      out->args[2] = arg_int(c.release_count);
      return true;
    }
    case 7304:
      out->count = 3;
      out->args[0] = arg_int(c.splash_every);
      out->args[1] = arg_text(safe(text, ordinal_suffix(uint32_t(c.splash_every))));
      out->args[2] = arg_int(int64_t(c.release_count) * int64_t(c.splash_factor));
      return true;
    case 7305: one(out, arg_int(int64_t(c.rotators) * 10)); return true;
    case 7306: {
      const int64_t rows = c.rows, length = c.stream_length;
      two(out, arg_int(length * rows + rows / 2), arg_int(rows / 2 + length * rows / 2));
      return true;
    }
    case 7307: one(out, arg_int(c.positive_density)); return true;
    case 7308: one(out, arg_int(c.negative_density)); return true;
    case 7408:
      two(out, arg_int(int64_t(c.glowing_tracers) * 10), arg_int(hundredths(c.glow_intensity)));
      return true;
    case 7409:
      out->count = 3;
      out->args[0] = arg_int(c.char_blur_level);
      out->args[1] = arg_text(level_suffix(text, c.char_blur_level));
      out->args[2] = arg_real(c.char_englow);
      return true;
    case 7411: one(out, arg_int(int64_t(c.speed_variability) * 10)); return true;
    case 7416: one(out, arg_int(hundredths(c.char_size))); return true;
    case 7417: one(out, arg_int(hundredths(c.color_variance))); return true;
    case 7418: one(out, arg_int(hundredths(c.intensity_variance))); return true;
    case 7506: {
      const int64_t n = int64_t(c.text_interval) + 1;
      two(out, arg_int(n), arg_text(safe(text, screen_word_id(int(clamp64(n, -1, 1000))))));
      return true;
    }
    case 7701: one(out, arg_int(c.motion_blur_depth)); return true;
    case 7702:
      two(out, arg_int(c.vertical_blur_level), arg_text(level_suffix(text, c.vertical_blur_level)));
      return true;
    case 7703: one(out, arg_real(c.halo / 96.0)); return true;
    case 7708: one(out, arg_real(c.radial_diffuse)); return true;
    case 7729:
      one(out, arg_text(safe(text, kFilterWords + unsigned(clamp64(l.texture_filter, 0, 3)))));
      return true;
    case 6104: interval_args(c.dejavu_interval, 6131, text, out); return true;
    case 6208: interval_args(c.bursts_interval_e, 6211, text, out); return true;
    case 6209: interval_args(c.bursts_interval_r, 6211, text, out); return true;
    case 6210: interval_args(c.bursts_interval_t, 6211, text, out); return true;
    case 6305: interval_args(c.smallb_interval, 6308, text, out); return true;
    case 6403: interval_args(c.drops_interval, 6449, text, out); return true;
    case 6503: interval_args(c.lightnings_interval, 6549, text, out); return true;
    case 6523: interval_args(c.superman_interval, 6548, text, out); return true;
    case 6603: interval_args(c.crash_interval, 6649, text, out); return true;
    case 6105: one(out, arg_int(c.dejavu_length)); return true;
    case 6106: one(out, arg_int(c.dejavu_bars)); return true;
    case 6206: one(out, arg_int(c.bursts_length)); return true;
    case 6207: one(out, arg_int(c.bursts_width)); return true;
    case 6304: one(out, arg_int(c.smallb_width)); return true;
    case 6306: one(out, arg_int(c.smallb_length)); return true;
    case 6307: one(out, arg_int(c.smallb_bursts)); return true;
    case 6309: one(out, arg_real(c.smallb_size)); return true;
    case 6404: one(out, arg_int(c.drops_number)); return true;
    case 6504: one(out, arg_int(c.lightnings_speed)); return true;
    case 6524: one(out, arg_int(c.superman_speed)); return true;
    case 6604: one(out, arg_int(c.crash_effects)); return true;
    default: out->format_id = 0; return false;
  }
}

bool same_label_args(const LabelArgs& a, const LabelArgs& b) {
  if (a.format_id != b.format_id || a.count != b.count) return false;
  for (int k = 0; k < a.count; ++k) {
    const FormatArg &x = a.args[k], &y = b.args[k];
    if (x.kind != y.kind) return false;
    switch (x.kind) {
      case FormatArg::Int: if (x.i != y.i) return false; break;
      case FormatArg::Real:
        // Bit-for-bit, so that a NaN that stays a NaN is "unchanged".
        if (std::memcmp(&x.d, &y.d, sizeof x.d) != 0) return false;
        break;
      case FormatArg::Text:
        if (std::strcmp(x.s ? x.s : "", y.s ? y.s : "") != 0) return false;
        break;
    }
  }
  return true;
}

size_t format_label_args(const LabelArgs& a, TextLookup text, char* out, size_t size) {
  if (!out || size == 0) return 0;
  if (a.format_id == 0) {
    out[0] = 0;
    return 0;
  }
  return format_text(out, size, safe(text, a.format_id), a.args, a.count);
}

size_t format_label(unsigned id, const ConfigRecord& c, const LocalConfigRecord& l,
                    TextLookup text, char* out, size_t size) {
  LabelArgs a;
  label_args(id, c, l, text, &a);
  return format_label_args(a, text, out, size);
}
