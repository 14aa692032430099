/*
 * Formats string-table texts into a fixed buffer: formatText walks the format, copies plain text
 * through the Writer, parses each conversion's flags, width and precision, and hands it with the
 * next argument to convert, which rebuilds a narrow printf spec and coerces the argument with
 * asInt or asReal. The Writer is the only path into the buffer, so every piece is truncated and
 * terminated the same way.
 */
#include "setup/textformat.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Widths and precisions beyond these are clamped: no label needs more, and a damaged
// format must not ask for megabytes of padding.
constexpr int kMaxWidth = 64;
constexpr int kMaxPrecision = 64;

struct Writer {
  char* out;
  size_t size;
  size_t len;
  void put(const char* s, size_t n) {
    // Stops one byte short of size so the terminator always fits; len counts only the bytes kept.
    for (size_t k = 0; k < n && len + 1 < size; ++k) out[len++] = s[k];
    out[len] = 0;
  }
};

int64_t asInt(const FormatArg& a) {
  switch (a.kind) {
    case FormatArg::kInt: return a.i;
    case FormatArg::kReal:
      // NaN fails a == a and becomes 0; reals beyond about ±9.2e18 saturate, since casting them to
      // int64_t would be undefined.
      if (!(a.d == a.d)) return 0;
      if (a.d >= 9.2e18) return INT64_MAX;
      if (a.d <= -9.2e18) return INT64_MIN;
      return static_cast<int64_t>(a.d);
    default: return 0;
  }
}

double asReal(const FormatArg& a) {
  return a.kind == FormatArg::kInt ? double(a.i) : a.kind == FormatArg::kReal ? a.d : 0.0;
}

// One conversion of the given spec (flags, width, precision already checked) on one argument.
void convert(Writer& w, const char* flags, int width, int precision, char conv,
             const FormatArg& a) {
  // With width and precision capped at 64 and magnitudes at 1e30, a float conversion needs under
  // 100 of these 256 bytes.
  char spec[32], piece[256];
  const char* prec = precision >= 0 ? "." : "";
  int n = 0;
  switch (conv) {
    case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': {
      const char c = conv == 'i' ? 'd' : conv;
      if (precision >= 0)
        std::snprintf(spec, sizeof spec, "%%%s%d.%dll%c", flags, width, precision, c);
      else
        std::snprintf(spec, sizeof spec, "%%%s%dll%c", flags, width, c);
      n = std::snprintf(piece, sizeof piece, spec, static_cast<long long>(asInt(a)));
      break;
    }
    case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': {
      std::snprintf(spec, sizeof spec, "%%%s%d%s%d%c", flags, width, prec,
                    precision >= 0 ? precision : 6, conv);
      double v = asReal(a);
      if (std::fabs(v) > 1e30) v = v > 0 ? 1e30 : -1e30;  // keeps "%f" short
      n = std::snprintf(piece, sizeof piece, spec, v);
      break;
    }
    case 'c': {
      // Width and flags do not apply here; a text argument gives its first character, and a zero
      // character writes nothing.
      const char ch = a.kind == FormatArg::kText ? (a.s ? a.s[0] : 0) : char(asInt(a));
      if (ch) w.put(&ch, 1);
      return;
    }
    case 's': {
      // A number under %s ignores width and precision: 3 prints 3, 2.5 prints 2.5 through %g.
      if (a.kind != FormatArg::kText) {
        if (a.kind == FormatArg::kInt)
          n = std::snprintf(piece, sizeof piece, "%lld", static_cast<long long>(a.i));
        else
          n = std::snprintf(piece, sizeof piece, "%g", a.d);
        break;
      }
      const char* s = a.s ? a.s : "";
      size_t len = std::strlen(s);
      if (precision >= 0 && size_t(precision) < len) len = size_t(precision);
      const bool left = std::strchr(flags, '-') != nullptr;
      const size_t pad = size_t(width) > len ? size_t(width) - len : 0;
      for (size_t k = 0; !left && k < pad; ++k) w.put(" ", 1);
      w.put(s, len);
      for (size_t k = 0; left && k < pad; ++k) w.put(" ", 1);
      return;
    }
    default: return;
  }
  if (n > 0) w.put(piece, std::strlen(piece));
}

}  // namespace

size_t formatText(char* out, size_t size, const char* format, const FormatArg* args, int count) {
  if (!out || size == 0) return 0;
  Writer w{out, size, 0};
  out[0] = 0;
  if (!format) return 0;
  int next = 0;
  const char* p = format;
  while (*p) {
    if (*p != '%') {
      w.put(p++, 1);
      continue;
    }
    const char* start = p++;
    if (*p == '%') {
      w.put("%", 1);
      ++p;
      continue;
    }
    char flags[8];
    int nf = 0;
    while (*p && std::strchr("-+ 0#", *p)) {
      if (nf < 7 && !std::memchr(flags, *p, size_t(nf))) flags[nf++] = *p;
      ++p;
    }
    flags[nf] = 0;
    int width = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
      if (width <= kMaxWidth) width = width * 10 + (*p - '0');
    if (width > kMaxWidth) width = kMaxWidth;
    int precision = -1;
    if (*p == '.') {
      ++p;
      precision = 0;
      for (; *p >= '0' && *p <= '9'; ++p)
        if (precision <= kMaxPrecision) precision = precision * 10 + (*p - '0');
      if (precision > kMaxPrecision) precision = kMaxPrecision;
    }
    while (*p && std::strchr("hlLqjzt", *p)) ++p;
    const char conv = *p;
    // A format ending inside a spec, such as a trailing %5, has conv 0 and copies %5 without
    // stepping past the terminator.
    if (!conv || !std::strchr("diuxXofFeEgGcs", conv)) {
      // Not a conversion we make: the text stays as it was written.
      const char* end = conv ? p + 1 : p;
      w.put(start, size_t(end - start));
      p = end;
      continue;
    }
    ++p;
    if (next < count && args) convert(w, flags, width, precision, conv, args[next]);
    // The index advances even when no argument is left, so each later conversion prints nothing
    // too.
    ++next;
  }
  return w.len;
}
