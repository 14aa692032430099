#include "engine/random.h"

#include <cstdint>
#include <cstdlib>

#include "sys/sys.h"

namespace {

struct Ranmar {
  float u[98];  // u[1..97]; index 0 unused, as in the published algorithm
  float c, cd, cm;
  int i97, j97;
  bool seeded;
};

Ranmar g;

sys::Lock& RandomLock() {
  static sys::Lock lock;  // built on first use, so drawing from static initialisers works
  return lock;
}

void SeedLocked(int ij, int kl) {
  int i, j, k, l;
  if (ij < 0 || ij > 31328 || kl < 0 || kl > 30081) {
    i = 12;
    j = 34;
    k = 56;
    l = 78;
  } else {
    i = ij / 177 + 2;
    j = ij % 177 + 2;
    k = kl / 169 + 1;
    l = kl % 169;
  }
  for (int ii = 1; ii <= 97; ++ii) {
    float s = 0.0f, t = 0.5f;
    for (int jj = 1; jj <= 24; ++jj) {
      int m = ((i * j) % 179 * k) % 179;
      i = j;
      j = k;
      k = m;
      l = (53 * l + 1) % 169;
      if ((l * m) % 64 >= 32) s += t;
      t *= 0.5f;
    }
    g.u[ii] = s;
  }
  g.c = 362436.0f / 16777216.0f;
  g.cd = 7654321.0f / 16777216.0f;
  g.cm = 16777213.0f / 16777216.0f;
  g.i97 = 97;
  g.j97 = 33;
  g.seeded = true;
}

float DrawLocked() {
  if (!g.seeded) SeedLocked(-1, -1);
  float uni = g.u[g.i97] - g.u[g.j97];
  if (uni < 0.0f) uni += 1.0f;
  g.u[g.i97] = uni;
  if (--g.i97 == 0) g.i97 = 97;
  if (--g.j97 == 0) g.j97 = 97;
  g.c -= g.cd;
  if (g.c < 0.0f) g.c += g.cm;
  uni -= g.c;
  if (uni < 0.0f) uni += 1.0f;
  return uni;
}

}  // namespace

void SeedRandom(int ij, int kl) {
  sys::Hold h(RandomLock());
  SeedLocked(ij, kl);
}

float RandomUnit() {
  sys::Hold h(RandomLock());
  return DrawLocked();
}

int RandomInt(int n) {
  if (n == 0) return 0;
  // |INT_MIN| does not fit an int; the largest magnitude is taken instead.
  const int64_t m = n < 0 ? -static_cast<int64_t>(n) : n;
  const int mag = m > INT32_MAX ? INT32_MAX : static_cast<int>(m);
  float v = RandomUnit() * static_cast<float>(mag);
  // Single precision can round the product up to mag itself; the modulo folds that to 0.
  int64_t r = static_cast<int64_t>(v) % mag;
  return static_cast<int>(r);
}
