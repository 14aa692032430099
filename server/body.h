// Reading a report body as the program writes it: each pair checked against the shared
// field table (online/wire.h), in the program's order, every value within what the program
// can send. Anything else is refused with the status to answer and why.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "online/wire.h"

namespace server {

// Bodies above this are refused before they are read.
constexpr size_t kMaxBodyBytes = 64 * 1024;

struct FieldValue {
  bool present = false;
  int64_t number = 0;  // Unsigned, Signed
  double real = 0;     // Real
  std::string text;    // Text (decoded UTF-8), Dotted
};

struct MonitorValues {
  int index = 0;
  std::vector<FieldValue> values;  // one per row of the field table (monitor rows used)
};

struct Report {
  enum class Kind { Check, Full };
  // Check: an empty body, or one with nothing but the identifier; only the check is kept.
  Kind kind = Kind::Check;
  bool hardware = false;
  bool statistics = false;
  std::vector<FieldValue> values;  // one per row of the field table (monitor rows unused)
  std::vector<MonitorValues> monitors;

  const FieldValue& operator[](online::WireId id) const;
};

struct ParseResult {
  int status = 200;    // 200, or 400 (not the program's form), 413, 422 (a value it cannot send)
  std::string error;   // what was wrong, for the answer's text
  Report report;
};

ParseResult parseBody(const std::string& body);

// The row of the field table for an id (its index in kWireFields).
size_t wireIndex(online::WireId id);

}  // namespace server
