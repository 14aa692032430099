/*
 * Keeps three-value keys in one heap array sorted by time and interpolates linearly between
 * neighbours. Each change gets a new array from the replaceable allocate hook, copies the kept
 * keys, frees the old array and sorts again. The envelope builders clear a path with resize(0)
 * before adding their keys.
 */
#include "effects/apath.h"

#include <cstdlib>
#include <cstring>

// Zero-filling matters: keys that resize adds come out as time 0 with values 0.
void* (*aPath::allocate)(size_t n, size_t size) = std::calloc;

namespace {

// Stable insertion sort: paths hold a handful of keys.
void sortKeys(PathKey* keys, int count) {
  for (int i = 1; i < count; ++i) {
    const PathKey k = keys[i];
    int j = i;
    while (j > 0 && keys[j - 1].time > k.time) {
      keys[j] = keys[j - 1];
      --j;
    }
    keys[j] = k;
  }
}

PathValue valueOf(const PathKey& k) { return {k.a, k.b, k.c}; }

}  // namespace

aPath::aPath() : tag{'a', 'P', 'a', 't', 'h', 0, 0, 0}, count(0), keys(nullptr) {}

aPath::~aPath() { std::free(keys); }

int aPath::addKey(double time, double a, double b, double c) {
  // Allocates before freeing, so on failure keys and count are left as they were.
  PathKey* grown = static_cast<PathKey*>(allocate(size_t(count) + 1, sizeof(PathKey)));
  if (!grown) return -2;
  if (count > 0) std::memcpy(grown, keys, size_t(count) * sizeof(PathKey));
  std::free(keys);
  keys = grown;
  keys[count] = PathKey{time, a, b, c};
  ++count;
  sortKeys(keys, count);
  return 0;
}

int aPath::resize(int n) {
  if (n < 0) return -2;
  if (n == 0) {
    std::free(keys);
    keys = nullptr;
    count = 0;
    return 0;
  }
  PathKey* fresh = static_cast<PathKey*>(allocate(size_t(n), sizeof(PathKey)));
  if (!fresh) return -2;
  const int kept = n < count ? n : count;
  if (kept > 0) std::memcpy(fresh, keys, size_t(kept) * sizeof(PathKey));
  std::free(keys);
  keys = fresh;
  count = n;
  // Keys added here have time 0, so the stable sort moves them ahead of any later keys.
  sortKeys(keys, count);
  return 0;
}

PathValue aPath::evaluate(double t) const {
  if (count <= 0 || !keys) return {0, 0, 0};
  const PathKey& first = keys[0];
  const PathKey& last = keys[count - 1];
  if (count == 1) return valueOf(first);
  if (t >= last.time) return valueOf(last);
  // Written as a negation so a NaN t, which fails every comparison, returns the first key.
  if (!(t > first.time)) return valueOf(first);
  for (int j = 0; j + 1 < count; ++j) {
    const PathKey& k0 = keys[j];
    const PathKey& k1 = keys[j + 1];
    if (t == k1.time) return valueOf(k1);
    if (k0.time < t && t < k1.time) {
      // Example: rise keys (0, black) and (0.9, half colour) at t = 0.45 give f = 0.5, so a = r *
      // 0.25.
      const double f = (t - k0.time) / (k1.time - k0.time);
      return {(1 - f) * k0.a + f * k1.a, (1 - f) * k0.b + f * k1.b, (1 - f) * k0.c + f * k1.c};
    }
  }
  return valueOf(last);
}

void buildRingGlowPaths(aPath& rise, aPath& fade, double r, double g, double b) {
  rise.resize(0);
  rise.addKey(0, 0, 0, 0);
  rise.addKey(0.9, r * 0.5, g * 0.5, b * 0.5);
  rise.addKey(1.0, r, g, b);
  fade.resize(0);
  fade.addKey(0, r, g, b);
  fade.addKey(1.0, 0, 0, 0);
}

void buildFlashPath(aPath& path, double r, double g, double b) {
  path.resize(0);
  path.addKey(0, 0, 0, 0);
  path.addKey(1.0, r, g, b);
  path.addKey(2.0, 0, 0, 0);
}
