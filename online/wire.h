// The report's wire format, defined once: every field the program can send, in the order
// it sends them, with what its value may be. The report builder writes from this table
// and the server (server/) reads and checks against it, so the two cannot drift apart.
#pragma once
#include <cstddef>
#include <cstdint>

namespace online {

enum class WirePart : uint8_t {
  Head,        // "hash", sent whenever either part is allowed
  Hardware,    // "hw[...]" and "version"; the monitors sit inside it
  Monitor,     // "monitor[i][...]", one group per reported output
  Statistics,  // "stats[...]"
};

enum class WireKind : uint8_t {
  Unsigned,  // decimal digits
  Signed,    // decimal digits with an optional leading '-'
  Real,      // "%f": digits, a point and six digits
  Text,      // UTF-8 with '&', '=', '+', '%', '#' and control bytes as %XX
  Dotted,    // three unsigned numbers joined by '.' (the Windows version)
};

enum class WireId : uint8_t {
  Hash,
  WinVer, Amd64, OpenGl, Gpu, Cores, Sse3, Cmpxchg16b, Hz, Ram, Swap,
  MonNw, MonNh, MonNdpi, MonCx, MonCy, MonCw, MonCh, MonCdpi, MonCscaling, MonDiagonal,
  MonMmw, MonMmh, MonProduct, MonSerial, MonManufacturer, MonName, MonDevice, MonSystem,
  MonState,
  Screens, Version,
  Fps, TimeRun, TimeCpu, TimeKernel, MemoryPeak, StartsRun, StartsSetup, StartsPreview,
  PresetNx, PresetNy, PerfTextures, PerfThreads,
};

struct WireField {
  WireId id;
  WirePart part;
  // The name as sent. Monitor fields give only their last bracket ("[nw]"); the sender
  // puts "monitor[i]" before it.
  const char* name;
  // A name fit for a storage column.
  const char* column;
  WireKind kind;
  // Left out when the machine cannot tell (the rest of its part is always sent).
  bool optional;
  // Numbers: the range the program can send. Texts: max is the most UTF-8 bytes the
  // program can send (before escaping); min is 0.
  int64_t min;
  int64_t max;
  // Texts: the most units of the source that are sent (UTF-16 units of wide strings, bytes
  // of the driver strings; either can become up to three UTF-8 bytes each).
  int units;
};

extern const WireField kWireFields[];
extern const size_t kWireFieldCount;

// At most this many UTF-8 bytes come from `units` UTF-16 units (a pair makes four bytes
// out of two units, anything else at most three out of one).
constexpr int64_t utf8BytesFor(int64_t units) { return units * 3; }

// The entry for an id (every id has exactly one).
const WireField& wireField(WireId id);

// Monitor groups are numbered by display output index; the program stops long before this.
constexpr int kMaxMonitorIndex = 63;

}  // namespace online
