// printf-style formatting of texts that come from the string tables. The format is data (a
// translation may change, reorder or damage it), so the arguments carry their own type and
// each conversion takes the next one and converts it to what the conversion asks for:
// "%d" of a real truncates, "%s" of a number prints it, a missing argument prints nothing,
// and "%n" or an unknown conversion is copied as text. The output is always terminated and
// never longer than the buffer.
#pragma once
#include <cstddef>
#include <cstdint>

struct FormatArg {
  enum Kind : uint8_t { kInt, kReal, kText } kind;
  int64_t i;
  double d;
  const char* s;
};

inline FormatArg argInt(int64_t v) { return FormatArg{FormatArg::kInt, v, double(v), nullptr}; }
inline FormatArg argReal(double v) { return FormatArg{FormatArg::kReal, 0, v, nullptr}; }
inline FormatArg argText(const char* v) { return FormatArg{FormatArg::kText, 0, 0.0, v}; }

// Formats into out (size bytes, at least 1); returns the length written.
size_t formatText(char* out, size_t size, const char* format, const FormatArg* args, int count);
