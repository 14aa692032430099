/*
 * Keeps entries sorted by key for bisection in find, and scores them so a full insert can evict
 * the least-used one: every set or get touches its entry, and insert reorders by score only long
 * enough to reuse the lowest, then restores key order.
 */
#include "shell/acache.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

aCache::aCache() : aCache(256) {}

// A non-positive capacity becomes 1, so a successful allocation always holds at least one entry.
aCache::aCache(int capacity) : entries_(nullptr), capacity_(capacity > 0 ? capacity : 1), count_(0) {
  entries_ = static_cast<Entry*>(std::calloc(size_t(capacity_), sizeof(Entry)));
  if (!entries_) capacity_ = 0;  // an empty cache refuses every insert
}

aCache::~aCache() { std::free(entries_); }

void aCache::onEvict(Entry&) {}

int aCache::find(uint32_t key) const {
  int lo = 0, hi = count_ - 1;
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    uint32_t k = entries_[mid].key;
    if (k == key) return mid;
    if (k < key) lo = mid + 1; else hi = mid - 1;
  }
  return -1;
}

// Scores saturate: a string read every frame for days must not overflow into the lowest
// score (and so be evicted first), and a never-used entry must not wrap to the highest.
static int32_t satAdd(int32_t a, int32_t b) {
  int64_t r = int64_t(a) + b;
  if (r > INT32_MAX) return INT32_MAX;
  if (r < INT32_MIN) return INT32_MIN;
  return int32_t(r);
}

void aCache::touch(int index) {
  // With capacity 4 the touched entry gains 5 and then loses 1 in the loop, ending 4 higher, while
  // every other entry drops 1.
  entries_[index].score = satAdd(entries_[index].score, capacity_ + 1);
  for (int i = 0; i < count_; ++i) entries_[i].score = satAdd(entries_[i].score, -1);
}

void aCache::sortByKey() {
  std::sort(entries_, entries_ + count_, [](const Entry& a, const Entry& b) { return a.key < b.key; });
}

bool aCache::insert(uint32_t key) {
  if (capacity_ == 0 || find(key) >= 0) return false;
  if (count_ == capacity_) {
    // Stable by score, so among equal lowest scores the largest key ends last and is evicted; the
    // new key's capacity + 1 becomes capacity after the decrement.
    std::stable_sort(entries_, entries_ + count_,
                     [](const Entry& a, const Entry& b) { return a.score > b.score; });
    Entry& last = entries_[count_ - 1];
    onEvict(last);
    last.key = key;
    last.score = capacity_ + 1;
    last.slot[0] = last.slot[1] = nullptr;
    for (int i = 0; i < count_; ++i) entries_[i].score = satAdd(entries_[i].score, -1);
    sortByKey();
    return true;
  }
  int i = count_++;
  entries_[i] = Entry{key, 0, {nullptr, nullptr}};
  // A non-full insert starts at score 0 and swaps left into key order, which find depends on.
  while (i > 0 && entries_[i - 1].key > key) {
    std::swap(entries_[i - 1], entries_[i]);
    --i;
  }
  return true;
}

void* aCache::set(uint32_t key, int slot, void* pointer) {
  int i = find(key);
  if (i < 0 || slot < 0 || slot > 1) return nullptr;
  void* prev = entries_[i].slot[slot];
  entries_[i].slot[slot] = pointer;
  touch(i);
  return prev;
}

void* aCache::get(uint32_t key, int slot) {
  int i = find(key);
  if (i < 0 || slot < 0 || slot > 1) return nullptr;
  void* p = entries_[i].slot[slot];
  touch(i);
  return p;
}

void aCache::remove(uint32_t key) {
  for (int i = 0; i < count_; ++i) {
    if (entries_[i].key == key) {
      onEvict(entries_[i]);
      std::memmove(&entries_[i], &entries_[i + 1], sizeof(Entry) * size_t(count_ - i - 1));
      --count_;
      return;
    }
  }
}

void aCache::clear() {
  for (int i = 0; i < count_; ++i) onEvict(entries_[i]);
  count_ = 0;
}
