// The system's display-mode list (Windows only; the portable table is in displaymodes.h).
#pragma once

#include "display/displaymodes.h"

// The system's side: the list is built at construction and the desktop mode restored at
// destruction.
class DisplayModeList : public ModeTable {
 public:
  DisplayModeList();
  ~DisplayModeList();
  DisplayModeList(const DisplayModeList&) = delete;
  DisplayModeList& operator=(const DisplayModeList&) = delete;

  // Enumerates the primary display's modes again.
  void build();
  // The index-th entry of the system's own mode list (unfiltered), or false.
  bool mode(int index, DisplayMode* out) const;
  // Switches the primary display for this run (a temporary, full-screen change); a zero
  // depth or rate is left to the system. Returns whether it switched.
  bool setMode(int width, int height, int bits, int rate);
  // Asks the system whether it would accept the mode; changes nothing.
  bool testMode(int width, int height, int bits, int rate) const;
  // Back to the desktop mode when this run changed it; returns whether that succeeded
  // (true when there was nothing to undo).
  bool restore();
  bool changed() const { return changed_; }

 private:
  bool changed_ = false;
};
