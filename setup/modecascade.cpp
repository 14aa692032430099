/*
 * Drives the resolution, depth and rate lists as one cascade over a ModeTable. Entries are 1-based
 * over the table's values, and entry 0 stands for the desktop resolution or the Default depth or
 * rate. showModeLists only reads the record. chooseResolution writes its field and calls
 * chooseDepth, which writes its field and calls chooseRate, so every choice rewrites the fields
 * below it. Each list is capped one short of kMaxEntries to leave room for entry 0.
 */
#include "setup/modecascade.h"

#include <cstdio>

namespace {

// Counts resolutions until the table reports none at the next index or the cap is reached.
int countResolutions(const ModeTable& t) {
  int n = 0, w, h;
  while (n < ModeLists::kMaxEntries - 1 && t.resolution(n, &w, &h)) ++n;
  return n;
}

// The depths at the chosen resolution, and the entry equal to the stored depth.
void fillDepths(const ModeTable& t, int w, int h, uint32_t stored, ModeLists* m) {
  m->depths = 0;
  m->depthEntry = 0;
  // Collects depths until the table returns 0 or the cap is reached. depthEntry is the 1-based
  // position of the first depth equal to the stored one. For example, depths 16 and 32 with 32
  // stored give depthEntry 2.
  for (int d; m->depths < ModeLists::kMaxEntries - 1 && (d = t.bitDepth(m->depths, w, h)) != 0;) {
    m->depthValues[m->depths++] = d;
    if (uint32_t(d) == stored && m->depthEntry == 0) m->depthEntry = m->depths;
  }
}

// Works like fillDepths, over the rates the table has for the given resolution and depth.
void fillRates(const ModeTable& t, int w, int h, int bits, uint32_t stored, ModeLists* m) {
  m->rates = 0;
  m->rateEntry = 0;
  if (bits == 0) return;  // "Default" depth: no particular depth to list rates of
  for (int r; m->rates < ModeLists::kMaxEntries - 1 && (r = t.frequency(m->rates, w, h, bits)) != 0;) {
    m->rateValues[m->rates++] = r;
    if (uint32_t(r) == stored && m->rateEntry == 0) m->rateEntry = m->rates;
  }
}

// Turns the selected depth entry back into its bit count, with 0 meaning Default.
int chosenBits(const ModeLists& m) {
  return m.depthEntry > 0 ? m.depthValues[m.depthEntry - 1] : 0;
}

void clearDetails(ModeLists* m) {
  m->depths = m->depthEntry = m->rates = m->rateEntry = 0;
  m->detailEnabled = false;
}

}  // namespace

void showModeLists(const ModeTable& t, const LocalConfigRecord& l, ModeLists* m) {
  m->resolutions = countResolutions(t);
  m->resolutionEntry = 0;
  clearDetails(m);
  // A stored width of 0 means the desktop resolution: entry 0 stays selected and the depth and
  // rate lists stay disabled.
  if (l.screen_width == 0) return;
  int w, h;
  for (int i = 0; i < m->resolutions && t.resolution(i, &w, &h); ++i) {
    if (uint32_t(w) == l.screen_width && uint32_t(h) == l.screen_height) {
      m->resolutionEntry = i + 1;
      break;
    }
  }
  // A stored resolution that the table lacks is shown as the desktop entry.
  if (m->resolutionEntry == 0) return;
  m->detailEnabled = true;
  fillDepths(t, w, h, l.screen_bits, m);
  fillRates(t, w, h, chosenBits(*m), l.screen_frequency, m);
}

void chooseResolution(const ModeTable& t, int entry, LocalConfigRecord& l, ModeLists* m) {
  m->resolutions = countResolutions(t);
  // Valid entries run from 0 to resolutions inclusive; anything else changes nothing.
  if (entry < 0 || entry > m->resolutions) return;
  m->resolutionEntry = entry;
  if (entry == 0) {
    l.screen_width = 0u;
    l.screen_height = 0u;
    clearDetails(m);
    return;
  }
  int w = 0, h = 0;
  t.resolution(entry - 1, &w, &h);
  l.screen_width = uint32_t(w);
  l.screen_height = uint32_t(h);
  m->detailEnabled = true;
  fillDepths(t, w, h, l.screen_bits, m);
  // Passes in the entry that fillDepths matched, so the stored depth is kept if the new resolution
  // offers it and becomes 0 if it does not.
  chooseDepth(t, m->depthEntry, l, m);
}

void chooseDepth(const ModeTable& t, int entry, LocalConfigRecord& l, ModeLists* m) {
  if (!m->detailEnabled || entry < 0 || entry > m->depths) return;
  m->depthEntry = entry;
  // screen_bits is written before fillRates runs, so the rates list is built for the depth just
  // chosen.
  l.screen_bits = uint32_t(chosenBits(*m));
  fillRates(t, int(l.screen_width), int(l.screen_height), chosenBits(*m), l.screen_frequency, m);
  chooseRate(t, m->rateEntry, l, m);
}

void chooseRate(const ModeTable&, int entry, LocalConfigRecord& l, ModeLists* m) {
  if (!m->detailEnabled || entry < 0 || entry > m->rates) return;
  m->rateEntry = entry;
  // Entry 0 writes a frequency of 0, which means Default.
  l.screen_frequency = uint32_t(entry > 0 ? m->rateValues[entry - 1] : 0);
}

void resolutionText(const ModeTable& t, int index, char* out, size_t size) {
  int w = 0, h = 0;
  if (!t.resolution(index, &w, &h)) {
    // Writes an empty string for an index past the table, provided there is room for it.
    if (size) out[0] = 0;
    return;
  }
  std::snprintf(out, size, "%d x %d", w, h);
}
