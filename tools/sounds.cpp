#include "tools/sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "resources/resource.h"

namespace assets {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRate = 22050;  // the mixer resamples; half the size in the program

// Integer noise, so the files do not depend on a library's generator.
struct Noise {
  uint32_t s;
  explicit Noise(uint32_t seed) : s(seed * 2654435761u + 12345u) {}
  double next() {  // -1 .. +1
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return double(s) / 2147483648.0 - 1.0;
  }
};

// One-pole low-pass, coefficient from a cut-off in Hz.
struct LowPass {
  double a, y = 0;
  LowPass(double hz, int rate) : a(1.0 - std::exp(-2 * kPi * hz / rate)) {}
  double step(double x) { return y += a * (x - y); }
};

// Two-pole resonant band-pass (state-variable filter).
struct BandPass {
  double f, q, low = 0, band = 0;
  BandPass(double hz, double damping, int rate) : f(2 * std::sin(kPi * hz / rate)), q(damping) {}
  void tune(double hz, int rate) { f = 2 * std::sin(kPi * hz / rate); }
  double step(double x) {
    low += f * band;
    const double high = x - low - q * band;
    band += f * high;
    return band;
  }
};

void normalise(std::vector<float>& s, double peak) {
  double m = 0;
  for (float v : s) m = std::max(m, std::fabs(double(v)));
  if (m > 0)
    for (float& v : s) v = float(v * peak / m);
}

// The ambient hum: a low drone on whole-numbered cycles of the loop, a slow breathing of
// its upper partials and a soft digital rustle, all periodic in the loop's length, so the
// end joins the start without a click.
std::vector<float> ambient() {
  const double seconds = 4.0;
  const int n = int(seconds * kRate);
  std::vector<float> s(size_t(n), 0.0f);
  // Frequencies are multiples of 1/seconds Hz, so each completes whole cycles.
  struct Partial { double hz, amp, wobbleHz, wobbleDepth; };
  const Partial partials[] = {{55.0, 0.50, 0.25, 0.2},  {110.0, 0.30, 0.5, 0.5},
                              {165.0, 0.16, 0.75, 0.7}, {220.25, 0.10, 0.25, 0.9},
                              {330.5, 0.05, 0.5, 1.0},  {880.0, 0.015, 1.25, 1.0}};
  for (int i = 0; i < n; ++i) {
    const double t = double(i) / kRate;
    double v = 0;
    for (const Partial& p : partials) {
      const double wobble = 1.0 - p.wobbleDepth * 0.5 * (1.0 - std::cos(2 * kPi * p.wobbleHz * t));
      v += p.amp * wobble * std::sin(2 * kPi * p.hz * t);
    }
    s[size_t(i)] = float(v);
  }
  // Rustle: band-passed noise made periodic by running the filter twice round the loop.
  Noise noise(7);
  std::vector<double> white(static_cast<size_t>(n));
  for (double& w : white) w = noise.next();
  BandPass bp(2400.0, 0.6, kRate);
  std::vector<double> rustle(static_cast<size_t>(n));
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < n; ++i) rustle[size_t(i)] = bp.step(white[size_t(i)]);
  for (int i = 0; i < n; ++i) {
    const double t = double(i) / kRate;
    const double swell = 0.5 + 0.5 * std::sin(2 * kPi * 0.5 * t);
    s[size_t(i)] += float(0.05 * swell * rustle[size_t(i)]);
  }
  normalise(s, 0.7);
  return s;
}

// A landing tick: a short metallic ping on a pitch of its own over a click of noise.
std::vector<float> tick(int k) {
  const double pitch[] = {1568.0, 1244.5, 1864.7, 1396.9, 2093.0, 1661.2};
  const double ms = k == 0 ? 220.0 : 90.0 + 8.0 * k;  // the first also opens the console beam
  const int n = int(ms / 1000.0 * kRate);
  std::vector<float> s(static_cast<size_t>(n));
  Noise noise(100 + uint32_t(k));
  LowPass lp(5000.0, kRate);
  const double decay = k == 0 ? 18.0 : 45.0;
  for (int i = 0; i < n; ++i) {
    const double t = double(i) / kRate;
    const double attack = std::min(1.0, t / 0.0015);
    const double env = attack * std::exp(-decay * t);
    const double ping = std::sin(2 * kPi * pitch[k] * t) + 0.35 * std::sin(2 * kPi * pitch[k] * 2.76 * t);
    const double click = lp.step(noise.next()) * std::exp(-400.0 * t);
    const double fadeOut = std::min(1.0, double(n - 1 - i) / (0.004 * kRate));
    s[size_t(i)] = float((0.8 * ping * env + 0.9 * click) * fadeOut);
  }
  normalise(s, 0.8);
  return s;
}

// A leaving whoosh: noise through a band-pass sweeping down, as a letter dissolves back
// into the rain; the sixth is longer and deeper and also closes the console start.
std::vector<float> whoosh(int k) {
  const double ms = k == 5 ? 750.0 : 320.0 + 30.0 * k;
  const double from = 3200.0 + 400.0 * k, to = k == 5 ? 220.0 : 600.0 + 80.0 * k;
  const int n = int(ms / 1000.0 * kRate);
  std::vector<float> s(static_cast<size_t>(n));
  Noise noise(200 + uint32_t(k));
  BandPass bp(from, 0.25, kRate);
  for (int i = 0; i < n; ++i) {
    const double x = double(i) / n;  // 0 .. 1 through the sound
    bp.tune(from * std::pow(to / from, x), kRate);
    const double env = std::sin(kPi * std::pow(x, 0.6));  // quick rise, long fall, ends at 0
    s[size_t(i)] = float(bp.step(noise.next()) * env);
  }
  normalise(s, 0.75);
  return s;
}

// The setup window's click: a dry 25 ms tick.
std::vector<float> click() {
  const int rate = 44100, n = rate * 25 / 1000;
  std::vector<float> s(static_cast<size_t>(n));
  Noise noise(300);
  LowPass lp(3500.0, rate);
  for (int i = 0; i < n; ++i) {
    const double t = double(i) / rate;
    s[size_t(i)] = float((0.6 * std::sin(2 * kPi * 1900.0 * t) + lp.step(noise.next())) * std::exp(-260.0 * t) *
                         std::min(1.0, double(n - 1 - i) / 40.0));
  }
  normalise(s, 0.6);
  return s;
}

// The confirmation: two soft rising notes.
std::vector<float> confirm() {
  const int rate = 44100, n = rate * 180 / 1000;
  std::vector<float> s(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double t = double(i) / rate;
    const bool second = t >= 0.07;
    const double hz = second ? 1318.5 : 987.8;
    const double local = second ? t - 0.07 : t;
    const double env = std::min(1.0, local / 0.003) * std::exp(-30.0 * local);
    s[size_t(i)] = float(env * (std::sin(2 * kPi * hz * t) + 0.2 * std::sin(4 * kPi * hz * t)) *
                         std::min(1.0, double(n - 1 - i) / 100.0));
  }
  normalise(s, 0.6);
  return s;
}

void add(std::vector<File>& out, std::string& rc, int id, const char* type, const char* name,
         const std::vector<float>& samples, int rate) {
  const std::string path = std::string("sounds/") + name + ".wav";
  out.push_back({path, wavFile(samples, rate)});
  char line[160];
  snprintf(line, sizeof line, "%-5d %-8s \"%s\"\n", id, type, path.c_str());
  rc += line;
}

}  // namespace

std::vector<unsigned char> wavFile(const std::vector<float>& samples, int rate) {
  std::vector<unsigned char> b;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back((unsigned char)(v >> (8 * i)));
  };
  auto u16 = [&](uint32_t v) {
    b.push_back((unsigned char)v);
    b.push_back((unsigned char)(v >> 8));
  };
  auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
  const uint32_t data = uint32_t(samples.size() * 2);
  tag("RIFF");
  u32(36 + data);
  tag("WAVE");
  tag("fmt ");
  u32(16);
  u16(1);
  u16(1);
  u32(uint32_t(rate));
  u32(uint32_t(rate) * 2);
  u16(2);
  u16(16);
  tag("data");
  u32(data);
  for (float v : samples) {
    const double c = std::max(-1.0, std::min(1.0, double(v)));
    u16(uint16_t(int16_t(std::lround(c * 32767.0))));
  }
  return b;
}

void generateSounds(std::vector<File>& out) {
  std::string rc =
      "// Generated by tools/assetgen; do not edit. The saver's sounds: the ambient loop,\n"
      "// the landing ticks and leaving whooshes as WAV resources, the setup window's click\n"
      "// and confirmation as WAVE resources for PlaySound.\n\n";
  add(out, rc, IDR_SOUND_AMBIENT, "WAV", "ambient", ambient(), kRate);
  for (int k = 0; k < 6; ++k) {
    const std::string name = "tick" + std::to_string(k + 1);
    add(out, rc, IDR_SOUND_TICK1 + k, "WAV", name.c_str(), tick(k), kRate);
  }
  for (int k = 0; k < 6; ++k) {
    const std::string name = "whoosh" + std::to_string(k + 1);
    add(out, rc, IDR_SOUND_WHOOSH1 + k, "WAV", name.c_str(), whoosh(k), kRate);
  }
  add(out, rc, IDR_SOUND_CLICK, "WAVE", "click", click(), 44100);
  add(out, rc, IDR_SOUND_CONFIRM, "WAVE", "confirm", confirm(), 44100);
  out.push_back({"sounds.rc", std::vector<unsigned char>(rc.begin(), rc.end())});
}

}  // namespace assets
