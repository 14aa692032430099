// A small fixed-capacity cache of two pointers per 32-bit key, kept sorted by key and found
// by bisection. When full, the least-used entry makes room. The program keeps one for the
// string table (loadResString).
#pragma once
#include <cstdint>

class aCache {
 public:
  struct Entry {
    uint32_t key;
    int32_t score;
    void* slot[2];
  };
  static_assert(sizeof(void*) != 8 || sizeof(Entry) == 24, "entries are 24 bytes on 64-bit");

  aCache();
  explicit aCache(int capacity);
  virtual ~aCache();
  aCache(const aCache&) = delete;
  aCache& operator=(const aCache&) = delete;

  // True when the key was added; false when it was already present.
  bool insert(uint32_t key);
  // Stores a pointer in slot 0 or 1 of a present key; returns the slot's previous value
  // (null for an absent key or a bad slot, which change nothing).
  void* set(uint32_t key, int slot, void* pointer);
  // The slot's pointer, or null when the key is absent or the slot is not 0 or 1.
  void* get(uint32_t key, int slot);
  void remove(uint32_t key);
  void clear();

  int count() const { return count_; }
  int capacity() const { return capacity_; }
  // Read access for inspection: entries in key order.
  const Entry& at(int i) const { return entries_[i]; }

 protected:
  // Called with an entry just before it is evicted or removed.
  virtual void onEvict(Entry& e);

 private:
  int find(uint32_t key) const;
  void touch(int index);
  void sortByKey();

  Entry* entries_;
  int capacity_;
  int count_;
};
