/*
 * parseBody refuses bodies over kMaxBodyBytes, then parsePairs splits the rest on '&', resolves
 * each name through lookUp to a row of kWireFields plus a monitor index, and requires the pairs in
 * strictly rising table order. readValue decodes each value by its row's kind into Report::values
 * or into the MonitorValues group of its index. parseBody then requires the hash, every
 * non-optional field of each part that was sent, and an hw[screens] equal to the number of monitor
 * groups. Any failure gives an empty report with the status and text carried in Failure.
 */
#include "server/body.h"

#include "online/report.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <tuple>

namespace server {

using online::kWireFieldCount;
using online::kWireFields;
using online::WireField;
using online::WireId;
using online::WireKind;
using online::WirePart;

namespace {

// The status a helper's refusal answers with (400 for a form the program never writes, 422 for a
// value it cannot send) and its text, copied by parseBody into ParseResult.
struct Failure {
  int status;
  std::string error;
};

// kWireFieldCount when the table has no monitor row; every monitor pair uses this row as the first
// element of its order key.
size_t firstMonitorRow() {
  for (size_t i = 0; i < kWireFieldCount; ++i)
    if (kWireFields[i].part == WirePart::Monitor) return i;
  return kWireFieldCount;
}

// The row a name stands for, with the monitor index for monitor fields; false when the
// program never sends that name.
bool lookUp(const std::string& name, size_t* row, int* index) {
  // A monitor name is "monitor[", one or two digits, "]" and a monitor row's name; "monitor[]",
  // "monitor[123]" and "monitor[03]" are refused, so the index stays within 0..99 before the
  // kMaxMonitorIndex bound.
  static const char kMonitor[] = "monitor[";
  if (name.compare(0, sizeof kMonitor - 1, kMonitor) == 0) {
    size_t p = sizeof kMonitor - 1;
    const size_t digits = name.find_first_not_of("0123456789", p);
    if (digits == std::string::npos || digits == p || digits - p > 2 || name[digits] != ']') return false;
    if (name[p] == '0' && digits - p > 1) return false;  // "%d" writes no leading zeros
    const int i = std::atoi(name.c_str() + p);
    if (i > online::kMaxMonitorIndex) return false;
    const std::string rest = name.substr(digits + 1);
    for (size_t r = 0; r < kWireFieldCount; ++r) {
      if (kWireFields[r].part == WirePart::Monitor && rest == kWireFields[r].name) {
        *row = r;
        *index = i;
        return true;
      }
    }
    return false;
  }
  for (size_t r = 0; r < kWireFieldCount; ++r) {
    if (kWireFields[r].part != WirePart::Monitor && name == kWireFields[r].name) {
      *row = r;
      *index = 0;
      return true;
    }
  }
  return false;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A text value: %XX decoded; the bytes the program always escapes must not stand bare.
bool readText(const WireField& f, const std::string& raw, FieldValue* v, Failure* fail) {
  std::string out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    const unsigned char c = raw[i];
    if (c == '%') {
      // An escape needs two characters after the '%': in "a%4" (size 3, i = 1) room is false and
      // the body is refused, while "%41" decodes to 'A' and skips both digits.
      const bool room = i + 2 < raw.size();
      const int hi = room ? hexDigit(raw[i + 1]) : -1;
      const int lo = room ? hexDigit(raw[i + 2]) : -1;
      if (hi < 0 || lo < 0) {
        *fail = {400, std::string("broken %XX escape in ") + f.name};
        return false;
      }
      out += char(hi * 16 + lo);
      i += 2;
    } else if (c < 0x20 || c == 0x7F || c == '=' || c == '+' || c == '#') {
      *fail = {400, std::string("unescaped byte in ") + f.name};
      return false;
    } else {
      out += char(c);
    }
  }
  // Both checks run on the decoded bytes: %00 decodes to a NUL and is refused, and f.max counts
  // bytes after decoding, so "%41" counts as one.
  if (out.find('\0') != std::string::npos || !online::isUtf8(out)) {
    *fail = {422, std::string(f.name) + " is not UTF-8 text"};
    return false;
  }
  if (int64_t(out.size()) > f.max) {
    *fail = {422, std::string(f.name) + " is longer than " + std::to_string(f.max) + " bytes"};
    return false;
  }
  v->text = std::move(out);
  return true;
}

// Digits only, at most 19 of them so that the value fits; a longer run is out of range.
bool readDigits(const char*& p, uint64_t* value, bool* too_big) {
  const char* start = p;
  uint64_t n = 0;
  while (*p >= '0' && *p <= '9') {
    if (p - start >= 19) *too_big = true;
    else n = n * 10 + uint64_t(*p - '0');
    ++p;
  }
  *value = n;
  return p != start;
}

bool readNumber(const WireField& f, const std::string& raw, FieldValue* v, Failure* fail) {
  const char* p = raw.c_str();
  bool too_big = false;
  const std::string what(f.name);
  // Exactly three digit runs joined by '.', e.g. "1.2.3"; "1.2" fails on the missing dot and
  // "1.2.3x" on the leftover, and each part is bounded by f.max.
  if (f.kind == WireKind::Dotted) {
    uint64_t part[3];
    for (int k = 0; k < 3; ++k) {
      if (!readDigits(p, &part[k], &too_big) || (k < 2 && *p++ != '.')) {
        *fail = {400, what + " is not major.minor.build"};
        return false;
      }
    }
    if (*p) {
      *fail = {400, what + " is not major.minor.build"};
      return false;
    }
    if (too_big || part[0] > uint64_t(f.max) || part[1] > uint64_t(f.max) || part[2] > uint64_t(f.max)) {
      *fail = {422, what + " is out of range"};
      return false;
    }
    v->text = raw;
    return true;
  }
  const bool negative = *p == '-';
  if (negative) ++p;
  uint64_t whole = 0;
  if (!readDigits(p, &whole, &too_big)) {
    *fail = {400, what + " is not a number"};
    return false;
  }
  if (f.kind == WireKind::Real) {
    if (*p == '.') {
      ++p;
      uint64_t fraction;
      bool ignored = false;
      if (!readDigits(p, &fraction, &ignored)) {
        *fail = {400, what + " is not a number"};
        return false;
      }
    }
    if (*p) {
      *fail = {400, what + " is not a number"};
      return false;
    }
    // strtod reads the raw text again, by now known to be an optional '-', digits and an optional
    // fraction.
    const double d = std::strtod(raw.c_str(), nullptr);
    if (too_big || !std::isfinite(d) || d < double(f.min) || d > double(f.max)) {
      *fail = {422, what + " is out of range"};
      return false;
    }
    v->real = d;
    return true;
  }
  if (*p) {
    *fail = {400, what + " is not a whole number"};
    return false;
  }
  const int64_t n = negative ? -int64_t(whole) : int64_t(whole);
  // "-0" is refused with 422 although it equals zero.
  if (too_big || (negative && whole == 0) || n < f.min || n > f.max) {
    *fail = {422, what + " is out of range"};
    return false;
  }
  v->number = n;
  return true;
}

bool readValue(const WireField& f, const std::string& raw, FieldValue* v, Failure* fail) {
  v->present = true;
  if (f.kind == WireKind::Text) return readText(f, raw, v, fail);
  return readNumber(f, raw, v, fail);
}

// Every field of a part that is always sent must be there once any of it is.
bool complete(const std::vector<FieldValue>& values, WirePart part, const std::string& where, Failure* fail) {
  for (size_t r = 0; r < kWireFieldCount; ++r) {
    const WireField& f = kWireFields[r];
    if (f.part == part && !f.optional && !values[r].present) {
      *fail = {400, "missing " + where + f.name};
      return false;
    }
  }
  return true;
}

bool anyOf(const std::vector<FieldValue>& values, WirePart part) {
  for (size_t r = 0; r < kWireFieldCount; ++r)
    if (kWireFields[r].part == part && values[r].present) return true;
  return false;
}

bool parsePairs(const std::string& body, Report* rep, Failure* fail) {
  const size_t monitors_at = firstMonitorRow();
  // Order key: non-monitor row r gives (r, 0, r) and monitor row r of index i gives (monitors_at,
  // i, r); with monitors_at = 10, monitor[0] row 12 then monitor[1] row 11 is accepted, while an
  // equal key, a repeated field, is refused like a falling one.
  std::tuple<size_t, int, size_t> last{0, -1, 0};
  bool first = true;
  size_t pos = 0;
  // Running while pos <= size makes a trailing '&' yield a last empty pair, refused as "empty
  // field"; the loop ends through the break after the pair that reaches the end.
  while (pos <= body.size()) {
    size_t amp = body.find('&', pos);
    if (amp == std::string::npos) amp = body.size();
    const std::string pair = body.substr(pos, amp - pos);
    pos = amp + 1;
    const size_t eq = pair.find('=');
    if (eq == std::string::npos) {
      *fail = {400, pair.empty() ? "empty field" : "field without a value"};
      return false;
    }
    const std::string name = pair.substr(0, eq);
    size_t row;
    int index;
    if (!lookUp(name, &row, &index)) {
      *fail = {400, "unknown field"};
      return false;
    }
    const WireField& f = kWireFields[row];
    // Monitor groups sit where the table has them, ordered by index and then by field.
    const auto key = f.part == WirePart::Monitor ? std::make_tuple(monitors_at, index, row)
                                                 : std::make_tuple(row, 0, row);
    if (!first && !(last < key)) {
      *fail = {400, "field out of order or repeated: " + name};
      return false;
    }
    first = false;
    last = key;
    FieldValue* v;
    if (f.part == WirePart::Monitor) {
      // Rising keys keep each index's fields together, so a group starts exactly when the index
      // changes and monitors is ordered by index without duplicates.
      if (rep->monitors.empty() || rep->monitors.back().index != index) {
        rep->monitors.push_back(MonitorValues{index, std::vector<FieldValue>(kWireFieldCount)});
      }
      v = &rep->monitors.back().values[row];
    } else {
      v = &rep->values[row];
    }
    // The value is everything after the first '='; a second '=' is refused by readText or fails
    // number parsing.
    if (!readValue(f, pair.substr(eq + 1), v, fail)) return false;
    if (amp == body.size()) break;
  }
  return true;
}

}  // namespace

size_t wireIndex(WireId id) {
  return size_t(&online::wireField(id) - kWireFields);
}

const FieldValue& Report::operator[](WireId id) const { return values[wireIndex(id)]; }

ParseResult parseBody(const std::string& body) {
  ParseResult res;
  Report& rep = res.report;
  rep.values.assign(kWireFieldCount, FieldValue());
  // Size is checked before any pair is read; an empty body then stands as a bare check, status
  // 200, every field absent.
  if (body.size() > kMaxBodyBytes) {
    res.status = 413;
    res.error = "body over " + std::to_string(kMaxBodyBytes) + " bytes";
    return res;
  }
  if (body.empty()) return res;
  Failure fail{200, ""};
  bool ok = parsePairs(body, &rep, &fail);
  if (ok && !rep[WireId::Hash].present) fail = {400, "missing hash"}, ok = false;
  if (ok) {
    // A monitor group alone also marks hardware, so it requires the whole hardware part.
    rep.hardware = anyOf(rep.values, WirePart::Hardware) || !rep.monitors.empty();
    rep.statistics = anyOf(rep.values, WirePart::Statistics);
    if (rep.hardware) ok = complete(rep.values, WirePart::Hardware, "", &fail);
    for (size_t m = 0; ok && m < rep.monitors.size(); ++m) {
      ok = complete(rep.monitors[m].values, WirePart::Monitor,
                    "monitor[" + std::to_string(rep.monitors[m].index) + "]", &fail);
    }
    if (ok && rep.statistics) ok = complete(rep.values, WirePart::Statistics, "", &fail);
    // E.g. screens 2 with only monitor[0] sent is refused with 422.
    if (ok && rep.hardware && rep[WireId::Screens].number != int64_t(rep.monitors.size()))
      fail = {422, "hw[screens] does not count the monitors sent"}, ok = false;
  }
  if (!ok) {
    res.status = fail.status;
    res.error = fail.error;
    // Callers never see the values read before the failure.
    res.report = Report();
    res.report.values.assign(kWireFieldCount, FieldValue());
    return res;
  }
  rep.kind = rep.hardware || rep.statistics ? Report::Kind::Full : Report::Kind::Check;
  return res;
}

}  // namespace server
