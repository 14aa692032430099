// The dashboard's figures. Hardware pictures count installations, each by its latest
// report with hardware in the window, so a machine that reports daily counts once; starts
// add up, since the program sends them as totals that start again after each report.
#include <cmath>
#include <cstdio>
#include <ctime>

#include "server/service.h"

namespace server {

namespace {

std::string jsonText(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == '<' || c == '>' || c == '&') {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += char(c);
        }
    }
  }
  return out + "\"";
}

// SQL NULL and non-finite reals become null; integers print exactly and reals with two decimals,
// so 59.876 becomes "59.88".
std::string jsonNumber(const SqlValue& v) {
  if (v.isNull()) return "null";
  if (v.type == SqlValue::Type::Int) return std::to_string(v.i);
  const double d = v.asReal();
  if (!std::isfinite(d)) return "null";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.2f", d);
  return buf;
}

// day counts whole days since 1970-01-01 in UTC: day 0 is 1970-01-01 and day 31 is 1970-02-01.
std::string dateOf(int64_t day) {
  const time_t t = time_t(day) * 86400;
  struct tm tm;
  gmtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

// Each installation's latest report with hardware in the window.
const char kLatest[] =
    "SELECT MAX(id) FROM reports WHERE day >= ? AND screens IS NOT NULL GROUP BY hash";

// [[label, count], ...] from rows of (label, count).
std::string pairs(const std::vector<SqlRow>& rows) {
  // Column 0 is the label, quoted when it is text and a number otherwise; column 1 is the count.
  std::string out = "[";
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i) out += ",";
    const SqlValue& label = rows[i][0];
    out += "[" + (label.type == SqlValue::Type::Text ? jsonText(label.s) : jsonNumber(label)) + "," +
           jsonNumber(rows[i][1]) + "]";
  }
  return out + "]";
}

}  // namespace

bool dashboardJson(Store& store, int64_t today, int days, std::string* json, std::string* error) {
  // The window includes both ends: today 20000 and days 7 give from 19994, seven days.
  const int64_t from = today - days + 1;
  const std::vector<SqlValue> window{SqlValue::of(from)};
  std::vector<SqlRow> per_day, checks, screens, resolutions, diagonals, densities, gpus, starts, totals;
  // Every query binds the one parameter: the plain ones at their own day >= ?, the others inside
  // this subquery, which yields one report id per hash.
  const std::string latest = std::string("(") + kLatest + ")";
  // The chain stops at the first query that fails, leaving its text in error.
  const bool ok =
      store.query("SELECT day, COUNT(*), COUNT(DISTINCT hash) FROM reports WHERE day >= ? "
                  "GROUP BY day ORDER BY day", window, &per_day, error) &&
      store.query("SELECT day, count FROM checks WHERE day >= ? ORDER BY day", window, &checks, error) &&
      store.query("SELECT screens, COUNT(*) FROM reports WHERE id IN " + latest +
                  " GROUP BY screens ORDER BY screens", window, &screens, error) &&
      store.query("SELECT cw, ch, COUNT(*) FROM monitors WHERE report_id IN " + latest +
                  " GROUP BY cw, ch ORDER BY COUNT(*) DESC, cw DESC, ch DESC LIMIT 12", window, &resolutions, error) &&
      store.query("SELECT (diagonal + 5) / 10, COUNT(*) FROM monitors WHERE report_id IN " + latest +
                  " GROUP BY (diagonal + 5) / 10 ORDER BY 1", window, &diagonals, error) &&
      store.query("SELECT ((cdpi + 5) / 10) * 10, COUNT(*) FROM monitors WHERE report_id IN " + latest +
                  " GROUP BY ((cdpi + 5) / 10) * 10 ORDER BY 1", window, &densities, error) &&
      store.query("SELECT gpu, COUNT(*), AVG(CASE WHEN fps > 0 THEN fps END) FROM reports WHERE id IN " + latest +
                  " GROUP BY gpu ORDER BY COUNT(*) DESC, gpu LIMIT 10", window, &gpus, error) &&
      // PostgreSQL sums whole numbers as numeric: back to whole numbers for the JSON.
      store.query("SELECT CAST(COALESCE(SUM(starts_run), 0) AS BIGINT), "
                  "CAST(COALESCE(SUM(starts_setup), 0) AS BIGINT), "
                  "CAST(COALESCE(SUM(starts_preview), 0) AS BIGINT) FROM reports WHERE day >= ?",
                  window, &starts, error) &&
      store.query("SELECT COUNT(*), COUNT(DISTINCT hash) FROM reports WHERE day >= ?", window, &totals, error);
  // On a failed query json is left untouched.
  if (!ok) return false;

  // Every day of the window, days without reports or checks included, so gaps show.
  std::string out = "{\"from\":" + jsonText(dateOf(from)) + ",\"to\":" + jsonText(dateOf(today)) + ",\"days\":[";
  // per_day and checks are ordered by day, so each cursor only moves forward past days before d,
  // and a day missing from either reads as 0.
  size_t r = 0, c = 0;
  for (int64_t d = from; d <= today; ++d) {
    std::string reports = "0", installs = "0", checked = "0";
    while (r < per_day.size() && per_day[r][0].asInt() < d) ++r;
    if (r < per_day.size() && per_day[r][0].asInt() == d) reports = jsonNumber(per_day[r][1]), installs = jsonNumber(per_day[r][2]);
    while (c < checks.size() && checks[c][0].asInt() < d) ++c;
    if (c < checks.size() && checks[c][0].asInt() == d) checked = jsonNumber(checks[c][1]);
    if (d != from) out += ",";
    out += "{\"day\":" + jsonText(dateOf(d)) + ",\"reports\":" + reports + ",\"installations\":" + installs +
           ",\"checks\":" + checked + "}";
  }
  // Latest hardware reports counted by their screens value.
  out += "],\"monitors_per_installation\":" + pairs(screens);
  out += ",\"resolutions\":[";
  // Each resolution prints as text, e.g. 1920 and 1080 as "1920x1080", the twelve most common
  // first.
  for (size_t i = 0; i < resolutions.size(); ++i) {
    if (i) out += ",";
    out += "[" + jsonText(std::to_string(resolutions[i][0].asInt()) + "x" + std::to_string(resolutions[i][1].asInt())) +
           "," + jsonNumber(resolutions[i][2]) + "]";
  }
  out += "],\"diagonal_inches\":" + pairs(diagonals);
  out += ",\"densities\":" + pairs(densities);
  out += ",\"gpus\":[";
  for (size_t i = 0; i < gpus.size(); ++i) {
    if (i) out += ",";
    // A NULL gpu is listed under an empty name.
    out += "{\"name\":" + jsonText(gpus[i][0].isNull() ? std::string() : gpus[i][0].s) +
           ",\"installations\":" + jsonNumber(gpus[i][1]) + ",\"mean_fps\":" + jsonNumber(gpus[i][2]) + "}";
  }
  // Aggregates without GROUP BY return exactly one row, so row 0 is always there.
  out += "],\"starts\":{\"run\":" + jsonNumber(starts[0][0]) + ",\"setup\":" + jsonNumber(starts[0][1]) +
         ",\"preview\":" + jsonNumber(starts[0][2]) + "}";
  // installations counts distinct hashes over all reports in the window, with hardware or not.
  out += ",\"totals\":{\"reports\":" + jsonNumber(totals[0][0]) + ",\"installations\":" + jsonNumber(totals[0][1]) + "}}";
  *json = out;
  return true;
}

}  // namespace server
