#include "tools/assets.h"
#include "tools/sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "render/abitmap.h"
#include "resources/resource.h"

namespace assets {
namespace {

// ---------------------------------------------------------------------------
// Stroke definitions on a 10 x 10 design grid, y downwards. A glyph is strokes separated
// by ';'; a stroke is points "x,y" and arcs "@cx,cy,rx,ry,a0,a1" (degrees, 0 = right,
// 90 = down, drawn from a0 to a1 in either direction), joined in order.

// Code-rain glyphs: half-width kana-like shapes (drawn mirrored), digits, a few symbols.
struct GlyphDef {
  const char* strokes;
  bool mirrored;
};

const GlyphDef kGlyphs[kGlyphCount] = {
    // kana-like shapes
    {"1,1 9,1 9,1.6 7,4.4;5.2,3 5.2,6 3.2,9.4", true},
    {"8.6,0.8 1.6,6.2;5.4,4 5.4,9.4", true},
    {"5,0 5,2;1.6,2 1.6,4.4;1.6,2 8.4,2 8.4,5 4,9.4", true},
    {"2,2 8,2;5,2 5,8.4;1,8.4 9,8.4", true},
    {"1,3.2 9,3.2;6.2,0.4 6.2,9.4 4.8,8.4;6.2,3.2 1.6,8.6", true},
    {"1.6,3 8.2,3 8.2,9.4 6.2,8.6;4.8,0.4 4.8,5 1.8,9.4", true},
    {"2,3.2 8.4,3.2;1,6.4 9,6.4;4,0.4 6,9.4", true},
    {"4.4,0.4 1.6,4;3,2 8.4,2 7.4,5.6 3,9.4", true},
    {"3.4,0.4 1,4.2;2.4,3.2 9,3.2;6.4,3.2 5.6,7 3.2,9.4", true},
    {"1.6,1.8 8.4,1.8 8.4,8.4 1.6,8.4", true},
    {"1,3.4 9,3.4;3,0.8 3,6.4;7,0.8 7,6 4.2,9.4", true},
    {"1.8,1 3.4,2.4;1,4.2 2.6,5.6;1.8,9.4 9,3", true},
    {"1.6,1.8 8.4,1.8 1.6,9.4;5.2,6 8.8,9.4", true},
    {"0.8,4.4 9.2,3.2 6.4,6.2;3.8,0.6 3.8,8.4 9,8.4", true},
    {"1.6,1.6 3.8,5;8.6,0.8 3,9.4", true},
    {"4.4,0.4 1.6,4.2;3,2 8.4,2 6.6,6 3,9.4;2.8,5.2 7.4,7.4", true},
    {"8.4,0.4 2,2.2;1,4.6 9,4.6;5,1.6 5,7.2 3,9.4", true},
    {"0.8,2 2.2,4.6;4,1 5.4,3.6;8.8,1 3.2,9.4", true},
    {"2,1 8,1;1,4.2 9,4.2;5,4.2 5,7.4 3.2,9.4", true},
    {"3.8,0.4 3.8,9.4;3.8,4.2 8.2,6.4", true},
    {"1,3.4 9,3.4;6,0.4 6,5.6 2.8,9.4", true},
    {"2.2,2.8 7.8,2.8;1,8.2 9,8.2", true},
    {"1.8,1.8 8.4,1.8 2.6,9.4;3.4,4.6 8.6,8.8", true},
    {"5,0.2 5,2;1.6,2 8.2,2 1.8,7.2;5.2,5 5.2,9.4;6.4,6 8.8,8.4", true},
    {"3.4,1.8 1,8.6;6.4,1.8 9,8.6", true},
    {"1.8,0.6 1.8,8.4 9,8.4;1.8,4.6 8.4,3", true},
    {"1.6,1.8 8.4,1.8 7.6,5.4 3.4,9.4", true},
    {"1,3.4 9,3.4;5,0.2 5,9.4;3,5.6 1,8.6;7,5.6 9,8.6", true},
    {"1,1.8 9,1.8 5.2,7;3.2,4.8 6.4,9.2", true},
    {"1.8,0.8 8,2;1.8,3.8 7.2,5;1,6.8 8.8,9", true},
    {"4.4,0.6 1.4,8.4 8.6,7.4;6.8,5 9,9.4", true},
    {"8.2,0.8 1.6,9.4;2.8,3.2 8.4,8.4", true},
    {"1.8,1.6 8.2,1.6;1,4.8 9,4.8;3.8,1.6 3.8,8.4 9,8.4", true},
    {"0.8,3.4 9,2.2 7,5.4;3.8,0.2 5,9.4", true},
    {"2,3 7.2,3 7.2,8.4;1,8.4 9,8.4", true},
    {"1.6,1.2 8.4,1.2 8.4,9 1.6,9;1.8,5 8.4,5", true},
    {"2,0.8 8,0.8;1.6,3.6 8.4,3.6 7.4,6.8 3,9.4", true},
    {"2.8,0.8 2.8,6;7.2,0.4 7.2,6.2 4,9.4", true},
    {"1.6,4 1.6,1.8 8.4,1.8 7.6,6 3.6,9.4", true},
    // digits
    {"@5,5,3.4,4.4,0,360", false},
    {"3,2.4 5.6,0.6 5.6,9.4", false},
    {"@5,3.4,3.2,2.8,195,400 1.6,9.4 8.6,9.4", false},
    {"@5,2.9,3,2.3,200,450;@5,7,3.4,2.5,270,515", false},
    {"6.8,9.4 6.8,0.6 1.2,6.6 8.8,6.6", false},
    {"8.2,0.8 2.8,0.8 2.2,4.6 @5,6.6,3.4,2.8,230,505", false},
    {"7.6,0.8 2.6,5.6;@5,6.6,3,2.7,0,360", false},
    {"1.6,0.8 8.4,0.8 3.8,9.4", false},
    {"@5,2.9,2.6,2.2,0,360;@5,7.1,3.1,2.3,0,360", false},
    {"@5,3.4,3,2.7,0,360;7.9,4.2 2.8,9.4", false},
    // symbols
    {"5,2.8 5,3.1;5,7.2 5,7.5", false},
    {"1.4,3.4 8.6,3.4;1.4,6.6 8.6,6.6", false},
    {"5,1.4 5,8.6;1.8,3.2 8.2,6.8;1.8,6.8 8.2,3.2", false},
    {"5,1.6 5,8.4;1.4,5 8.6,5", false},
    {"8.4,1 1.6,5 8.4,9", false},
    {"5,0.4 5,4.2;5,5.8 5,9.6", false},
};

// Letters of the incoming text: the exact characters that have letter images.
const char kLetterChars[] = "\"'()*+,./0123456789:;<=>?ABCDEFGHIJKLMNOPQRSTUVWXYZ\\";

const char* letterStrokes(char c) {
  switch (c) {
    case '"': return "3.6,0.6 3.4,3;6.6,0.6 6.4,3";
    case '\'': return "5,0.6 4.8,3";
    case '(': return "@8.6,5,4,4.8,-118,-242";
    case ')': return "@1.4,5,4,4.8,-62,62";
    case '*': return "5,1.6 5,8.4;2,3.3 8,6.7;2,6.7 8,3.3";
    case '+': return "5,2 5,8;2,5 8,5";
    case ',': return "5.4,8.2 4.2,10";
    case '.': return "5,8.6 5,8.9";
    case '/': return "8,0.6 2,9.4";
    case ':': return "5,3 5,3.3;5,8.4 5,8.7";
    case ';': return "5,3 5,3.3;5.4,8.2 4.2,10";
    case '<': return "8,1.4 2,5 8,8.6";
    case '=': return "2,3.4 8,3.4;2,6.6 8,6.6";
    case '>': return "2,1.4 8,5 2,8.6";
    case '?': return "@5,3,3,2.4,-160,90 5,6.6;5,8.8 5,9.1";
    case '\\': return "2,0.6 8,9.4";
    case 'A': return "1,9.4 5,0.6 9,9.4;2.6,6 7.4,6";
    case 'B': return "1.8,9.4 1.8,0.6 5.6,0.6 @5.6,2.8,2.4,2.2,-90,90 1.8,5;5.6,5 @5.9,7.2,2.5,2.2,-90,90 1.8,9.4";
    case 'C': return "@5.4,5,3.8,4.4,-45,-315";
    case 'D': return "1.8,0.6 1.8,9.4 4.4,9.4 @4.4,5,4,4.4,90,-90 1.8,0.6";
    case 'E': return "8.2,0.6 1.8,0.6 1.8,9.4 8.2,9.4;1.8,5 7,5";
    case 'F': return "8.2,0.6 1.8,0.6 1.8,9.4;1.8,5 7,5";
    case 'G': return "@5.4,5,3.8,4.4,-45,-360 5.6,5";
    case 'H': return "1.8,0.6 1.8,9.4;8.2,0.6 8.2,9.4;1.8,5 8.2,5";
    case 'I': return "5,0.6 5,9.4;2.8,0.6 7.2,0.6;2.8,9.4 7.2,9.4";
    case 'J': return "7,0.6 7,6.6 @4.4,6.6,2.6,2.8,0,170";
    case 'K': return "1.8,0.6 1.8,9.4;8.2,0.6 1.8,6;3.8,4.2 8.4,9.4";
    case 'L': return "1.8,0.6 1.8,9.4 8.2,9.4";
    case 'M': return "1.2,9.4 1.2,0.6 5,6.4 8.8,0.6 8.8,9.4";
    case 'N': return "1.8,9.4 1.8,0.6 8.2,9.4 8.2,0.6";
    case 'O': return "@5,5,3.8,4.4,0,360";
    case 'P': return "1.8,9.4 1.8,0.6 5.6,0.6 @5.6,3,2.6,2.4,-90,90 1.8,5.4";
    case 'Q': return "@5,5,3.8,4.4,0,360;5.6,6.6 8.8,9.8";
    case 'R': return "1.8,9.4 1.8,0.6 5.6,0.6 @5.6,3,2.6,2.4,-90,90 1.8,5.4;5,5.4 8.4,9.4";
    case 'S': return "@5,2.9,3,2.3,-15,-270 @5,7.1,3.3,2.3,-90,160";
    case 'T': return "1,0.6 9,0.6;5,0.6 5,9.4";
    case 'U': return "1.8,0.6 1.8,6.2 @5,6.2,3.2,3.2,180,0 8.2,0.6";
    case 'V': return "1,0.6 5,9.4 9,0.6";
    case 'W': return "0.6,0.6 2.8,9.4 5,3.4 7.2,9.4 9.4,0.6";
    case 'X': return "1.6,0.6 8.4,9.4;8.4,0.6 1.6,9.4";
    case 'Y': return "1.2,0.6 5,5 8.8,0.6;5,5 5,9.4";
    case 'Z': return "1.8,0.6 8.2,0.6 1.8,9.4 8.2,9.4";
    default:
      // Digits share the code glyphs' shapes, which follow the kana-like ones.
      if (c >= '0' && c <= '9') return kGlyphs[39 + (c - '0')].strokes;
      return nullptr;
  }
}

struct Pt {
  double x, y;
};
using Polyline = std::vector<Pt>;

std::vector<Polyline> parseStrokes(const char* s, bool mirror) {
  std::vector<Polyline> out;
  Polyline cur;
  const char* p = s;
  auto flush = [&] {
    if (!cur.empty()) out.push_back(cur);
    cur.clear();
  };
  while (*p) {
    if (*p == ';') {
      flush();
      ++p;
    } else if (*p == ' ') {
      ++p;
    } else if (*p == '@') {
      double cx, cy, rx, ry, a0, a1;
      int n = 0;
      if (sscanf(p + 1, "%lf,%lf,%lf,%lf,%lf,%lf%n", &cx, &cy, &rx, &ry, &a0, &a1, &n) < 6) {
        fprintf(stderr, "bad arc in '%s'\n", s);
        abort();
      }
      p += 1 + n;
      int steps = std::max(2, int(std::ceil(std::fabs(a1 - a0) / 5.0)));
      for (int i = 0; i <= steps; ++i) {
        double a = (a0 + (a1 - a0) * i / steps) * M_PI / 180.0;
        cur.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
      }
    } else {
      double x, y;
      int n = 0;
      if (sscanf(p, "%lf,%lf%n", &x, &y, &n) < 2) {
        fprintf(stderr, "bad point in '%s'\n", s);
        abort();
      }
      p += n;
      cur.push_back({x, y});
    }
  }
  flush();
  if (mirror)
    for (auto& l : out)
      for (auto& q : l) q.x = 10.0 - q.x;
  return out;
}

// ---------------------------------------------------------------------------
// A single-channel float canvas.
struct Plane {
  int w = 0, h = 0;
  std::vector<float> v;
  Plane(int w_, int h_) : w(w_), h(h_), v(size_t(w_) * size_t(h_), 0.0f) {}
  float& at(int x, int y) { return v[size_t(y) * size_t(w) + size_t(x)]; }
  float get(int x, int y) const {
    if (x < 0 || y < 0 || x >= w || y >= h) return 0.0f;
    return v[size_t(y) * size_t(w) + size_t(x)];
  }
};

// Where the design grid lands on a canvas, and the pen. `squeeze` < 1 narrows the pen
// horizontally: glyph textures are stretched into cells about 0.62 times as wide as
// tall, so a round pen in texture space would draw fat horizontal strokes on screen.
struct Frame {
  double x0, y0, sx, sy;  // pixel = origin + grid * scale
  double halfWidth;       // pen radius in vertical pixels
  double squeeze;         // horizontal distance weight
};

double segDist(double px, double py, Pt a, Pt b, double sq) {
  double ax = a.x * sq, bx = b.x * sq, x = px * sq;
  double dx = bx - ax, dy = b.y - a.y;
  double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((x - ax) * dx + (py - a.y) * dy) / len2 : 0.0;
  t = std::min(1.0, std::max(0.0, t));
  double ex = ax + t * dx - x, ey = a.y + t * dy - py;
  return std::sqrt(ex * ex + ey * ey);
}

// Draws strokes with round caps and joins; coverage from the distance to the pen edge
// (a one-pixel ramp), combined with what is there by max.
void drawStrokes(Plane& pl, const std::vector<Polyline>& strokes, const Frame& f, float value = 1.0f) {
  std::vector<std::pair<Pt, Pt>> segs;
  for (const auto& l : strokes) {
    std::vector<Pt> px;
    for (auto q : l) px.push_back({f.x0 + q.x * f.sx, f.y0 + q.y * f.sy});
    if (px.size() == 1) px.push_back(px[0]);
    for (size_t i = 0; i + 1 < px.size(); ++i) segs.push_back({px[i], px[i + 1]});
  }
  // Nearest stroke distance per pixel, visiting only the pixels near each segment.
  std::vector<double> dist(size_t(pl.w) * size_t(pl.h), 1e9);
  const double reach = f.halfWidth + 1.0;
  const double reachX = reach / f.squeeze;
  for (const auto& s : segs) {
    int xa = std::max(0, int(std::floor(std::min(s.first.x, s.second.x) - reachX)));
    int xb = std::min(pl.w - 1, int(std::ceil(std::max(s.first.x, s.second.x) + reachX)));
    int ya = std::max(0, int(std::floor(std::min(s.first.y, s.second.y) - reach)));
    int yb = std::min(pl.h - 1, int(std::ceil(std::max(s.first.y, s.second.y) + reach)));
    for (int y = ya; y <= yb; ++y)
      for (int x = xa; x <= xb; ++x) {
        double& d = dist[size_t(y) * size_t(pl.w) + size_t(x)];
        d = std::min(d, segDist(x + 0.5, y + 0.5, s.first, s.second, f.squeeze));
      }
  }
  for (int y = 0; y < pl.h; ++y) {
    for (int x = 0; x < pl.w; ++x) {
      double c = f.halfWidth + 0.5 - dist[size_t(y) * size_t(pl.w) + size_t(x)];
      c = std::min(1.0, std::max(0.0, c));
      float& o = pl.at(x, y);
      o = std::max(o, float(c) * value);
    }
  }
}

void gaussianBlur(Plane& pl, double sigmaX, double sigmaY) {
  auto kernel = [](double s) {
    int r = int(std::ceil(s * 3.0));
    std::vector<double> k(size_t(2 * r + 1));
    double sum = 0;
    for (int i = -r; i <= r; ++i) sum += k[size_t(i + r)] = std::exp(-0.5 * i * i / (s * s));
    for (auto& e : k) e /= sum;
    return k;
  };
  std::vector<double> kx = kernel(sigmaX), ky = kernel(sigmaY);
  int rx = int(kx.size() / 2), ry = int(ky.size() / 2);
  Plane tmp(pl.w, pl.h);
  for (int y = 0; y < pl.h; ++y)
    for (int x = 0; x < pl.w; ++x) {
      double s = 0;
      for (int i = -rx; i <= rx; ++i) s += kx[size_t(i + rx)] * pl.get(x + i, y);
      tmp.at(x, y) = float(s);
    }
  for (int y = 0; y < pl.h; ++y)
    for (int x = 0; x < pl.w; ++x) {
      double s = 0;
      for (int i = -ry; i <= ry; ++i) s += ky[size_t(i + ry)] * tmp.get(x, y + i);
      pl.at(x, y) = float(s);
    }
}

uint32_t hash3(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 15;
  h *= 0x2c1b3c6du;
  h ^= h >> 12;
  h *= 0x297a2d39u;
  h ^= h >> 15;
  return h;
}

double unitHash(int x, int y, uint32_t seed) { return (hash3(uint32_t(x), uint32_t(y), seed) & 0xFFFFFF) / double(0x1000000); }

// Smooth value noise with lattice spacing `cell` pixels.
double valueNoise(double x, double y, double cell, uint32_t seed) {
  double gx = x / cell, gy = y / cell;
  int ix = int(std::floor(gx)), iy = int(std::floor(gy));
  double fx = gx - ix, fy = gy - iy;
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  double a = unitHash(ix, iy, seed), b = unitHash(ix + 1, iy, seed);
  double c = unitHash(ix, iy + 1, seed), d = unitHash(ix + 1, iy + 1, seed);
  return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

double smoothstep(double e0, double e1, double x) {
  double t = std::min(1.0, std::max(0.0, (x - e0) / (e1 - e0)));
  return t * t * (3 - 2 * t);
}

uint8_t toByte(double a) { return uint8_t(std::min(255.0, std::max(0.0, std::floor(a * 255.0 + 0.5)))); }

// White image with the plane as alpha.
aBitmap whiteAlpha(const Plane& pl) {
  aBitmap b(pl.w, pl.h);
  for (int y = 0; y < pl.h; ++y)
    for (int x = 0; x < pl.w; ++x) {
      uint8_t* p = b.pixel(x, y);
      p[0] = p[1] = p[2] = 255;
      p[3] = toByte(pl.get(x, y));
    }
  return b;
}

// Area-average reduction to n x n, lifted so that thin strokes stay visible at 4 x 4
// and 8 x 8 pixels.
Plane reduce(const Plane& src, int n, double lift) {
  Plane out(n, n);
  int bx = src.w / n, by = src.h / n;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      double s = 0;
      for (int j = 0; j < by; ++j)
        for (int i = 0; i < bx; ++i) s += src.get(x * bx + i, y * by + j);
      double a = s / (bx * by);
      out.at(x, y) = float(std::pow(std::min(1.0, a), lift));
    }
  return out;
}

// ---------------------------------------------------------------------------
// The glyph sets.

// The design grid on a 64 x 64 glyph texture: a half-width cell, a little margin.
const Frame kGlyphFrame = {8.0, 6.0, 4.8, 5.2, 2.7, 0.62};

Plane plainGlyph(int g) {
  Plane pl(64, 64);
  drawStrokes(pl, parseStrokes(kGlyphs[g].strokes, kGlyphs[g].mirrored), kGlyphFrame);
  return pl;
}

// The eraser's glyph: the same shape eaten away into fragments and specks.
Plane dissolvingGlyph(int g) {
  Plane pl = plainGlyph(g);
  uint32_t seed = 0x51A7u + uint32_t(g) * 7919u;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      double n = 0.65 * valueNoise(x, y, 6.0, seed) + 0.35 * unitHash(x, y, seed ^ 0xBEEFu);
      // More of the glyph is gone towards its top, where the eraser has passed longer.
      double threshold = 0.38 + 0.22 * (1.0 - y / 63.0);
      pl.at(x, y) *= float(smoothstep(threshold - 0.08, threshold + 0.08, n) * 0.95);
    }
  return pl;
}

// The rotator's glyph: smeared vertically as if it were still changing, a ghost trail
// above and below a dimmed core.
Plane smearedGlyph(int g) {
  Plane core = plainGlyph(g);
  Plane pl(64, 64);
  const int reach = 9;
  double wsum = 0;
  for (int k = -reach; k <= reach; ++k) wsum += reach + 1 - std::abs(k);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      double s = 0;
      for (int k = -reach; k <= reach; ++k) s += (reach + 1 - std::abs(k)) * core.get(x, y + k);
      double smear = std::min(1.0, 2.2 * s / wsum);
      // A faint copy shifted down keeps the motion direction visible.
      double ghost = 0.35 * core.get(x, y - 5);
      pl.at(x, y) = float(std::min(1.0, std::max({0.55 * core.get(x, y), smear, ghost})));
    }
  return pl;
}

// The glowing glyph: a slightly heavier core inside a wide soft halo.
Plane glowGlyph(int g) {
  Frame f = kGlyphFrame;
  f.halfWidth = 3.1;
  Plane core(64, 64);
  drawStrokes(core, parseStrokes(kGlyphs[g].strokes, kGlyphs[g].mirrored), f);
  Plane halo = core;
  gaussianBlur(halo, 3.2 * 0.62, 3.2);
  Plane pl(64, 64);
  for (size_t i = 0; i < pl.v.size(); ++i)
    pl.v[i] = float(std::min(1.0, std::max(double(core.v[i]), 1.9 * halo.v[i])));
  return pl;
}

Plane glyphVariant(int set, int g) {
  switch (set) {
    case 1: return plainGlyph(g);
    case 2: return dissolvingGlyph(g);
    case 3: return smearedGlyph(g);
    default: return glowGlyph(g);
  }
}

// ---------------------------------------------------------------------------
// Letters of the incoming text.

const Frame kLetterFrame = {7.0, 5.0, 5.0, 5.4, 2.9, 0.62};

Plane plainLetter(char c) {
  Plane pl(64, 64);
  drawStrokes(pl, parseStrokes(letterStrokes(c), false), kLetterFrame);
  return pl;
}

// The flash font: a heavier letter burning in a bright halo.
Plane flashLetter(char c) {
  Frame f = kLetterFrame;
  f.halfWidth = 3.6;
  Plane core(64, 64);
  drawStrokes(core, parseStrokes(letterStrokes(c), false), f);
  Plane halo = core;
  gaussianBlur(halo, 4.0 * 0.62, 4.0);
  Plane pl(64, 64);
  for (size_t i = 0; i < pl.v.size(); ++i)
    pl.v[i] = float(std::min(1.0, std::max(double(core.v[i]), 2.4 * halo.v[i])));
  return pl;
}

// ---------------------------------------------------------------------------
// Sprites.

Plane glowSprite() {
  Plane pl(32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      double dx = (x + 0.5 - 16) / 16, dy = (y + 0.5 - 16) / 16;
      double r2 = dx * dx + dy * dy;
      // Gaussian that reaches zero at the rim, so the quad's edges never show.
      double a = std::exp(-r2 * 4.0) - std::exp(-4.0);
      pl.at(x, y) = float(std::max(0.0, a / (1 - std::exp(-4.0))));
    }
  return pl;
}

Plane lineSprite() {
  Plane pl(32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      double dy = (y + 0.5 - 16) / 16;
      double across = std::exp(-dy * dy * 9.0) - std::exp(-9.0);
      double ends = smoothstep(0.0, 4.0, x + 0.5) * smoothstep(0.0, 4.0, 32 - (x + 0.5));
      pl.at(x, y) = float(std::max(0.0, across / (1 - std::exp(-9.0)) * ends));
    }
  return pl;
}

// ---------------------------------------------------------------------------
// Colour pictures: float RGB planes.

struct Rgb {
  int w, h;
  std::vector<float> r, g, b;
  Rgb(int w_, int h_) : w(w_), h(h_), r(size_t(w_) * h_), g(size_t(w_) * h_), b(size_t(w_) * h_) {}
  void add(int x, int y, float cr, float cg, float cb, float a) {
    size_t i = size_t(y) * w + x;
    r[i] += cr * a;
    g[i] += cg * a;
    b[i] += cb * a;
  }
  void over(int x, int y, float cr, float cg, float cb, float a) {
    size_t i = size_t(y) * w + x;
    r[i] = r[i] * (1 - a) + cr * a;
    g[i] = g[i] * (1 - a) + cg * a;
    b[i] = b[i] * (1 - a) + cb * a;
  }
};

// Draws text with the letter strokes, `height` pixels tall, square pixels.
void drawText(Plane& pl, const char* text, double x, double y, double height, double pen, double spacing) {
  double unit = height / 10.0;
  for (const char* c = text; *c; ++c) {
    if (*c != ' ') {
      Frame f = {x, y, unit * 0.82, unit, pen, 1.0};
      drawStrokes(pl, parseStrokes(letterStrokes(*c), false), f);
    }
    x += unit * 10.0 * 0.82 * spacing;
  }
}

// A faint field of falling code for the strip backgrounds.
void codeField(Plane& pl, uint32_t seed, double brightness) {
  const int cw = 9, ch = 13;
  for (int col = 0; col * cw < pl.w; ++col) {
    int len = 2 + int(unitHash(col, 1, seed) * 5);
    int head = int(unitHash(col, 2, seed) * 6) - 2;
    if (unitHash(col, 3, seed) < 0.3) continue;
    for (int k = 0; k < len; ++k) {
      int row = head - k;
      if (row < 0 || row * ch > pl.h) continue;
      int g = int(unitHash(col, 10 + k, seed) * kGlyphCount) % kGlyphCount;
      Frame f = {col * cw + 1.0, row * ch + 1.0, 0.75, 1.1, 0.55, 1.0};
      double v = brightness * (k == 0 ? 1.0 : 0.75 - 0.6 * k / len);
      drawStrokes(pl, parseStrokes(kGlyphs[g].strokes, kGlyphs[g].mirrored), f, float(v));
    }
  }
}

// An image of the setup window shown through drawTo, which puts byte 0 in the blue and
// byte 2 in the red position: the strips are stored in that order.
aBitmap stripImage(const Rgb& c) {
  aBitmap b(c.w, c.h);
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      size_t i = size_t(y) * c.w + x;
      uint8_t* p = b.pixel(x, y);
      p[0] = toByte(c.b[i]);
      p[1] = toByte(c.g[i]);
      p[2] = toByte(c.r[i]);
      p[3] = 255;
    }
  return b;
}

Rgb headerStrip() {
  Rgb c(500, 40);
  Plane code(500, 40);
  codeField(code, 0xC0DEu, 1.0);
  Plane title(500, 40);
  drawText(title, "THE KORVEX PELLORY", 14, 10, 20, 1.15, 1.22);
  Plane glow = title;
  gaussianBlur(glow, 3.0, 3.0);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 500; ++x) {
      // Green band, brightest a little below the top, fading to black at the right
      // where the close button sits.
      double v = 0.20 + 0.30 * std::exp(-std::pow((y - 16) / 12.0, 2));
      v *= 1.0 - 0.75 * smoothstep(330, 500, x);
      c.add(x, y, 0.05f, 1.0f, 0.15f, float(v));
      c.add(x, y, 0.25f, 0.85f, 0.30f, 0.40f * code.get(x, y));
      c.add(x, y, 0.30f, 1.0f, 0.35f, 0.9f * glow.get(x, y));
      c.over(x, y, 0.5f, 0.875f, 0.5f, title.get(x, y));
      if (y == 39) c.over(x, y, 0.25f, 1.0f, 0.25f, 0.8f);
    }
  return c;
}

Rgb footerStrip() {
  Rgb c(500, 40);
  Plane code(500, 40);
  codeField(code, 0xF00Du, 1.0);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 500; ++x) {
      // Dark, so the white web address drawn over its lower right reads well.
      double v = 0.04 + 0.14 * std::exp(-std::pow(y / 12.0, 2));
      c.add(x, y, 0.05f, 1.0f, 0.15f, float(v));
      double fade = 1.0 - 0.8 * smoothstep(200, 420, x);
      c.add(x, y, 0.25f, 0.85f, 0.30f, float(0.22 * fade) * code.get(x, y));
      if (y == 0) c.over(x, y, 0.25f, 1.0f, 0.25f, 0.8f);
    }
  return c;
}

// ---------------------------------------------------------------------------
// Files other than aBitmaps.

void put16(std::vector<unsigned char>& v, unsigned x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
void put32(std::vector<unsigned char>& v, uint32_t x) {
  put16(v, x & 0xFFFF);
  put16(v, x >> 16);
}

// 24-bit bottom-up Windows bitmap.
std::vector<unsigned char> bmpFile(const Rgb& c) {
  int stride = (c.w * 3 + 3) & ~3;
  std::vector<unsigned char> v;
  v.push_back('B');
  v.push_back('M');
  put32(v, uint32_t(54 + stride * c.h));
  put32(v, 0);
  put32(v, 54);
  put32(v, 40);
  put32(v, uint32_t(c.w));
  put32(v, uint32_t(c.h));
  put16(v, 1);
  put16(v, 24);
  put32(v, 0);
  put32(v, uint32_t(stride * c.h));
  put32(v, 2835);
  put32(v, 2835);
  put32(v, 0);
  put32(v, 0);
  for (int y = c.h - 1; y >= 0; --y) {
    size_t start = v.size();
    for (int x = 0; x < c.w; ++x) {
      size_t i = size_t(y) * c.w + x;
      v.push_back(toByte(c.b[i]));
      v.push_back(toByte(c.g[i]));
      v.push_back(toByte(c.r[i]));
    }
    while (v.size() - start < size_t(stride)) v.push_back(0);
  }
  return v;
}

// The close button: an X on black; brighter with a glow under the mouse; lit when held.
Rgb closeButton(int state) {
  Rgb c(24, 24);
  Plane x(24, 24);
  Frame f = {6.5, 6.5, 1.1, 1.1, state == 1 ? 1.2 : 1.0, 1.0};
  drawStrokes(x, parseStrokes("0,0 10,10;10,0 0,10", false), f);
  Plane frame(24, 24);
  Frame ff = {1.5, 1.5, 2.1, 2.1, 0.5, 1.0};
  drawStrokes(frame, parseStrokes("0,0 10,0 10,10 0,10 0,0", false), ff);
  const float lg[3] = {0.498f, 0.875f, 0.498f};  // 0x7FDF7F
  for (int y = 0; y < 24; ++y)
    for (int xx = 0; xx < 24; ++xx) {
      if (state == 0) {
        c.add(xx, y, lg[0], lg[1], lg[2], 0.45f * frame.get(xx, y));
        c.over(xx, y, lg[0], lg[1], lg[2], x.get(xx, y));
      } else if (state == 1) {
        c.add(xx, y, lg[0], lg[1], lg[2], frame.get(xx, y));
        c.over(xx, y, 0.75f, 1.0f, 0.75f, x.get(xx, y));
      } else {
        c.add(xx, y, 0.25f, 1.0f, 0.25f, 0.55f);
        c.add(xx, y, 0.25f, 1.0f, 0.25f, 0.45f * frame.get(xx, y));
        c.over(xx, y, 0.0f, 0.0f, 0.0f, x.get(xx, y));
      }
    }
  if (state == 1) {
    // soft glow around the X
    Plane glow = x;
    gaussianBlur(glow, 1.6, 1.6);
    for (int y = 0; y < 24; ++y)
      for (int xx = 0; xx < 24; ++xx) c.add(xx, y, 0.2f, 0.8f, 0.2f, 0.8f * glow.get(xx, y) * (1 - x.get(xx, y)));
  }
  return c;
}

// The program icon at one size: a bright glyph glowing on a black rounded tile, with
// faint falling code behind it at the larger sizes. BGRA, top row first.
std::vector<uint8_t> iconPixels(int n) {
  Plane tile(n, n);
  double rad = n * 0.18;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      double cx = std::min(std::max(x + 0.5, rad), n - rad), cy = std::min(std::max(y + 0.5, rad), n - rad);
      double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      tile.at(x, y) = float(std::min(1.0, std::max(0.0, rad + 0.5 - d)));
    }
  Plane code(n, n);
  if (n >= 32) {
    double s = n / 48.0;
    for (int col = 0; col < 4; ++col) {
      int g = (col * 17 + 5) % 39;
      for (int k = 0; k < 3; ++k) {
        Frame f = {(2 + col * 12) * s, (3 + k * 15 + (col % 2) * 6) * s, 0.9 * s, 1.3 * s, 0.6 * s, 1.0};
        drawStrokes(code, parseStrokes(kGlyphs[(g + k * 7) % 39].strokes, true), f, float(0.35 - 0.1 * k));
      }
    }
  }
  Plane glyph(n, n);
  const GlyphDef& gd = kGlyphs[0];
  Frame f = {n * 0.2, n * 0.14, n * 0.06, n * 0.072, std::max(0.9, n * 0.06), 1.0};
  drawStrokes(glyph, parseStrokes(gd.strokes, gd.mirrored), f);
  Plane glow = glyph;
  gaussianBlur(glow, n / 14.0, n / 14.0);
  std::vector<uint8_t> px(size_t(n) * n * 4);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      double a = tile.get(x, y);
      double g = 0.05 + 0.5 * code.get(x, y) + 1.4 * glow.get(x, y);
      double r = 0.1 * code.get(x, y) + 0.3 * glow.get(x, y);
      double gl = glyph.get(x, y);
      double R = r * (1 - gl) + 0.7 * gl, G = std::min(1.0, g) * (1 - gl) + 1.0 * gl, B = r * (1 - gl) + 0.7 * gl;
      uint8_t* p = &px[(size_t(y) * n + x) * 4];
      p[0] = toByte(B);
      p[1] = toByte(G);
      p[2] = toByte(R);
      p[3] = toByte(a);
    }
  return px;
}

std::vector<unsigned char> icoFile() {
  const int sizes[] = {16, 24, 32, 48};
  const int count = 4;
  std::vector<std::vector<unsigned char>> images;
  for (int n : sizes) {
    std::vector<uint8_t> px = iconPixels(n);
    std::vector<unsigned char> v;
    int maskStride = ((n + 31) / 32) * 4;
    put32(v, 40);
    put32(v, uint32_t(n));
    put32(v, uint32_t(n * 2));  // colour and mask halves
    put16(v, 1);
    put16(v, 32);
    put32(v, 0);
    put32(v, uint32_t(n * n * 4 + maskStride * n));
    put32(v, 0);
    put32(v, 0);
    put32(v, 0);
    put32(v, 0);
    for (int y = n - 1; y >= 0; --y)
      for (int x = 0; x < n; ++x)
        for (int k = 0; k < 4; ++k) v.push_back(px[(size_t(y) * n + x) * 4 + k]);
    for (int y = n - 1; y >= 0; --y) {
      std::vector<unsigned char> row(size_t(maskStride), 0);
      for (int x = 0; x < n; ++x)
        if (px[(size_t(y) * n + x) * 4 + 3] == 0) row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
      v.insert(v.end(), row.begin(), row.end());
    }
    images.push_back(v);
  }
  std::vector<unsigned char> out;
  put16(out, 0);
  put16(out, 1);
  put16(out, count);
  uint32_t offset = 6 + 16 * count;
  for (int i = 0; i < count; ++i) {
    out.push_back(uint8_t(sizes[i]));
    out.push_back(uint8_t(sizes[i]));
    out.push_back(0);
    out.push_back(0);
    put16(out, 1);
    put16(out, 32);
    put32(out, uint32_t(images[size_t(i)].size()));
    put32(out, offset);
    offset += uint32_t(images[size_t(i)].size());
  }
  for (auto& im : images) out.insert(out.end(), im.begin(), im.end());
  return out;
}

bool addBitmap(std::vector<File>& out, const std::string& path, const aBitmap& img, std::string& error) {
  uint8_t* data = nullptr;
  size_t size = 0;
  int st = img.encode(1, &data, &size);
  if (st != ABM_OK) {
    error = path + ": encoding failed with status " + std::to_string(st);
    return false;
  }
  out.push_back({path, std::vector<unsigned char>(data, data + size)});
  free(data);
  return true;
}

std::string two(int g) {
  char b[8];
  snprintf(b, sizeof b, "%02d", g);
  return b;
}

std::string three(int g) {
  char b[8];
  snprintf(b, sizeof b, "%03d", g);
  return b;
}

}  // namespace

const char* letterCharacters() { return kLetterChars; }

bool generate(std::vector<File>& out, std::string& error) {
  std::string rc =
      "// Generated by tools/assetgen; do not edit. The saver's images as ABITMAP\n"
      "// resources (the ordinals are what the renderer and setup window load) and the\n"
      "// close button's bitmaps.\n\n";
  auto entry = [&](int id, const char* type, const std::string& path) {
    char line[160];
    snprintf(line, sizeof line, "%-5d %-8s \"%s\"\n", id, type, path.c_str());
    rc += line;
  };
  std::vector<Plane> variants;
  for (int set = 1; set <= 4; ++set)
    for (int g = 0; g < kGlyphCount; ++g) variants.push_back(glyphVariant(set, g));
  for (int set = 1; set <= 4; ++set) {
    rc += "// glyph set " + std::to_string(set) + "\n";
    for (int g = 0; g < kGlyphCount; ++g) {
      const Plane& pl = variants[size_t((set - 1) * kGlyphCount + g)];
      std::string path = "images/glyph" + std::to_string(set) + "_" + two(g) + ".abm";
      aBitmap img = whiteAlpha(pl);
      bool ok = addBitmap(out, path, img, error);
      img.release();
      if (!ok) return false;
      entry(IDB_GLYPHS + (set - 1) * IDB_GLYPH_SET_STRIDE + g, "ABITMAP", path);
    }
  }
  for (int set = 1; set <= 4; ++set) {
    rc += "// low-detail glyph set " + std::to_string(set) + "\n";
    for (int g = 0; g < kGlyphCount; ++g) {
      int n = set == 1 ? 4 : 8;
      Plane pl = reduce(variants[size_t((set - 1) * kGlyphCount + g)], n, set == 1 ? 0.55 : 0.65);
      std::string path = "images/glyph" + std::to_string(set) + "_low_" + two(g) + ".abm";
      aBitmap img = whiteAlpha(pl);
      bool ok = addBitmap(out, path, img, error);
      img.release();
      if (!ok) return false;
      entry(IDB_GLYPHS_LOW + (set - 1) * IDB_GLYPH_SET_STRIDE + g, "ABITMAP", path);
    }
  }
  for (int font = 1; font <= 2; ++font) {
    rc += "// letter font " + std::to_string(font) + "\n";
    for (const char* c = kLetterChars; *c; ++c) {
      int code = uint8_t(*c);
      Plane pl = font == 1 ? plainLetter(*c) : flashLetter(*c);
      std::string path = "images/font" + std::to_string(font) + "_" + three(code) + ".abm";
      aBitmap img = whiteAlpha(pl);
      bool ok = addBitmap(out, path, img, error);
      img.release();
      if (!ok) return false;
      entry((font == 1 ? IDB_FONT1 : IDB_FONT2) + code, "ABITMAP", path);
    }
  }
  rc += "// setup window strips and effect sprites\n";
  struct Named {
    int id;
    const char* path;
    aBitmap img;
  } misc[] = {
      {IDB_SETUP_HEADER, "images/setup_header.abm", stripImage(headerStrip())},
      {IDB_SETUP_FOOTER, "images/setup_footer.abm", stripImage(footerStrip())},
      {IDB_SPRITE_GLOW, "images/sprite_glow.abm", whiteAlpha(glowSprite())},
      {IDB_SPRITE_LINE, "images/sprite_line.abm", whiteAlpha(lineSprite())},
  };
  bool ok = true;
  for (auto& m : misc) {
    if (ok) ok = addBitmap(out, m.path, m.img, error);
    if (ok) entry(m.id, "ABITMAP", m.path);
    m.img.release();
  }
  if (!ok) return false;
  rc += "// close button: normal, hover, pressed\n";
  const char* buttons[] = {"images/close_normal.bmp", "images/close_hover.bmp", "images/close_pressed.bmp"};
  for (int s = 0; s < 3; ++s) {
    out.push_back({buttons[s], bmpFile(closeButton(s))});
    entry(IDB_CLOSE_BUTTON + s, "BITMAP", buttons[s]);
  }
  out.push_back({"images.rc", std::vector<unsigned char>(rc.begin(), rc.end())});
  out.push_back({"icon.ico", icoFile()});
  std::string iconRc =
      "// Generated by tools/assetgen; do not edit. The program icon, named \"A\" as the\n"
      "// window classes expect.\n\nA ICON \"icon.ico\"\n";
  out.push_back({"icon.rc", std::vector<unsigned char>(iconRc.begin(), iconRc.end())});
  generateSounds(out);
  return true;
}

// ---------------------------------------------------------------------------
// Contact sheets.

namespace {

struct Sheet {
  int w, h;
  std::vector<uint8_t> rgb;
  Sheet(int w_, int h_) : w(w_), h(h_), rgb(size_t(w_) * h_ * 3, 0) {}
  void set(int x, int y, double r, double g, double b) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
    p[0] = toByte(r);
    p[1] = toByte(g);
    p[2] = toByte(b);
  }
  // Alpha plane as the saver shows it: green, scaled up by `zoom`.
  void glyph(const Plane& pl, int ox, int oy, int zoom) {
    for (int y = 0; y < pl.h * zoom; ++y)
      for (int x = 0; x < pl.w * zoom; ++x) {
        double a = pl.get(x / zoom, y / zoom);
        set(ox + x, oy + y, 0.3 * a, a, 0.35 * a);
      }
  }
  void colour(const Rgb& c, int ox, int oy, int zoom) {
    for (int y = 0; y < c.h * zoom; ++y)
      for (int x = 0; x < c.w * zoom; ++x) {
        size_t i = size_t(y / zoom) * c.w + x / zoom;
        set(ox + x, oy + y, c.r[i], c.g[i], c.b[i]);
      }
  }
  std::vector<unsigned char> ppm() const {
    std::string head = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    std::vector<unsigned char> v(head.begin(), head.end());
    v.insert(v.end(), rgb.begin(), rgb.end());
    return v;
  }
};

}  // namespace

bool contactSheets(std::vector<File>& out, std::string& error) {
  // Glyphs: four sets of 11 x 5, each followed by its low-detail copies.
  const int cell = 66;
  Sheet g(11 * cell * 2 + 20, (5 * cell + 10) * 4);
  for (int set = 1; set <= 4; ++set) {
    int oy = (set - 1) * (5 * cell + 10);
    for (int i = 0; i < kGlyphCount; ++i) {
      Plane pl = glyphVariant(set, i);
      g.glyph(pl, (i % 11) * cell, oy + (i / 11) * cell, 1);
      int n = set == 1 ? 4 : 8;
      Plane low = reduce(pl, n, set == 1 ? 0.55 : 0.65);
      g.glyph(low, 11 * cell + 20 + (i % 11) * cell, oy + (i / 11) * cell, 64 / n);
    }
  }
  out.push_back({"sheet_glyphs.ppm", g.ppm()});

  // Letters of both fonts, then sprites, buttons, icon and strips.
  int letters = int(strlen(kLetterChars));
  Sheet m(13 * cell, 8 * cell + 40 * 2 * 2 + 40 + 200);
  for (int i = 0; i < letters; ++i) {
    m.glyph(plainLetter(kLetterChars[i]), (i % 13) * cell, (i / 13) * cell, 1);
    m.glyph(flashLetter(kLetterChars[i]), (i % 13) * cell, 4 * cell + (i / 13) * cell, 1);
  }
  int oy = 8 * cell + 10;
  m.colour(headerStrip(), 0, oy, 1);
  m.colour(footerStrip(), 0, oy + 50, 1);
  oy += 110;
  m.glyph(glowSprite(), 0, oy, 2);
  m.glyph(lineSprite(), 80, oy, 2);
  for (int s = 0; s < 3; ++s) m.colour(closeButton(s), 160 + s * 60, oy, 2);
  int ix = 360;
  for (int n : {16, 24, 32, 48}) {
    std::vector<uint8_t> px = iconPixels(n);
    for (int y = 0; y < n * 2; ++y)
      for (int x = 0; x < n * 2; ++x) {
        const uint8_t* p = &px[(size_t(y / 2) * n + x / 2) * 4];
        double a = p[3] / 255.0;
        // shown over mid grey so the tile's corners are visible
        m.set(ix + x, oy + y, p[2] / 255.0 * a + 0.5 * (1 - a), p[1] / 255.0 * a + 0.5 * (1 - a),
              p[0] / 255.0 * a + 0.5 * (1 - a));
      }
    ix += n * 2 + 10;
  }
  out.push_back({"sheet_misc.ppm", m.ppm()});

  // A still of falling code as the saver would draw it: 64 x 64 glyphs squeezed into
  // 16 x 26 cells (area-averaged, like a mipmapped texture), bright heads, fading trails.
  const int cw = 16, chh = 26, cols = 60, rows = 18;
  Sheet rain(cols * cw, rows * chh);
  std::vector<Plane> sets[4];
  for (int set = 1; set <= 4; ++set)
    for (int i = 0; i < kGlyphCount; ++i) sets[set - 1].push_back(glyphVariant(set, i));
  for (int col = 0; col < cols; ++col) {
    int head = int(unitHash(col, 0, 77) * (rows + 8));
    int len = 4 + int(unitHash(col, 1, 77) * 14);
    for (int k = 0; k < len; ++k) {
      int row = head - k;
      if (row < 0 || row >= rows) continue;
      int g = int(unitHash(col, row + 100, 77) * kGlyphCount) % kGlyphCount;
      int set = k == 0 ? 4 : (unitHash(col, row + 300, 77) < 0.08 ? 3 : (k == len - 1 ? 2 : 1));
      const Plane& pl = sets[set - 1][size_t(g)];
      double bright = k == 0 ? 1.0 : 0.9 * (1.0 - double(k) / len);
      for (int y = 0; y < chh; ++y)
        for (int x = 0; x < cw; ++x) {
          double a = 0;
          int x0 = x * 64 / cw, x1 = (x + 1) * 64 / cw, y0 = y * 64 / chh, y1 = (y + 1) * 64 / chh;
          for (int yy = y0; yy < y1; ++yy)
            for (int xx = x0; xx < x1; ++xx) a += pl.get(xx, yy);
          a /= double((x1 - x0) * (y1 - y0));
          double r = k == 0 ? 0.75 : 0.3, gg = k == 0 ? 1.0 : 0.65, b = k == 0 ? 0.75 : 0.31;
          rain.set(col * cw + x, row * chh + y, r * a * bright, gg * a * bright, b * a * bright);
        }
    }
  }
  out.push_back({"sheet_rain.ppm", rain.ppm()});
  (void)error;
  return true;
}

}  // namespace assets
