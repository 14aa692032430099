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

struct Generators {
  Ranmar main;
  Ranmar streams[kRandomStreams];  // [0] unused: stream 0 is main
  int streamSeedIj, streamSeedKl;  // the last seed, for streams seeded on first use
};

// The one generator of the program: every subsystem draws from it without a context.
Generators Random = {{}, {}, -1, -1};
// The stream this thread draws from; null: the main generator. Per thread by its nature.
thread_local Ranmar* Current = nullptr;

sys::Lock& randomLock() {
  static sys::Lock lock;  // built on first use, so drawing from static initialisers works
  return lock;
}

void seedLocked(Ranmar& r, int ij, int kl) {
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
    r.u[ii] = s;
  }
  r.c = 362436.0f / 16777216.0f;
  r.cd = 7654321.0f / 16777216.0f;
  r.cm = 16777213.0f / 16777216.0f;
  r.i97 = 97;
  r.j97 = 33;
  r.seeded = true;
}

float drawLocked(Ranmar& r) {
  if (!r.seeded) seedLocked(r, -1, -1);
  float uni = r.u[r.i97] - r.u[r.j97];
  if (uni < 0.0f) uni += 1.0f;
  r.u[r.i97] = uni;
  if (--r.i97 == 0) r.i97 = 97;
  if (--r.j97 == 0) r.j97 = 97;
  r.c -= r.cd;
  if (r.c < 0.0f) r.c += r.cm;
  uni -= r.c;
  if (uni < 0.0f) uni += 1.0f;
  return uni;
}

// Stream n's seed: the main seed moved along both ranges by n steps of two primes, so
// every stream starts its own sequence and the same seed always gives the same streams.
void seedStream(int n, int ij, int kl) {
  if (ij < 0 || ij > 31328 || kl < 0 || kl > 30081) {
    ij = 1802;  // the published default seed (12, 34, 56, 78) in this form
    kl = 9373;
  }
  seedLocked(Random.streams[n], (ij + 997 * n) % 31329, (kl + 1999 * n) % 30082);
}

}  // namespace

void seedRandom(int ij, int kl) {
  sys::Hold h(randomLock());
  seedLocked(Random.main, ij, kl);
  for (int n = 1; n < kRandomStreams; ++n) seedStream(n, ij, kl);
  Random.streamSeedIj = ij;
  Random.streamSeedKl = kl;
}

RandomStreamScope::RandomStreamScope(int stream) : previous_(Current) {
  if (stream <= 0 || stream >= kRandomStreams) {
    Current = nullptr;
    return;
  }
  {
    sys::Hold h(randomLock());
    if (!Random.streams[stream].seeded) seedStream(stream, Random.streamSeedIj, Random.streamSeedKl);
  }
  Current = &Random.streams[stream];
}

RandomStreamScope::~RandomStreamScope() { Current = static_cast<Ranmar*>(previous_); }

float RandomUnit() {
  // A stream belongs to one thread at a time: no lock.
  if (Ranmar* stream = Current) return drawLocked(*stream);
  sys::Hold h(randomLock());
  return drawLocked(Random.main);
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
