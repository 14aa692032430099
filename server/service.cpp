/*
 * Holds the service's request logic apart from the web server. It reads configuration through an
 * injected environment lookup and converts versions between text and hundredths. It also answers
 * reports, dashboard requests and purges against a store. Service keeps a reference to the store
 * and a clock function, so the store must outlive the service. Every day number comes from dayOf
 * applied to that clock.
 */
#include "server/service.h"

#include <cstdio>
#include <cstdlib>

#include "online/report.h"

namespace server {

namespace {

// Accepts only a whole decimal number within lo to hi. For 0 to 65535, "8080" passes, while "",
// "80x" and "70000" fail.
bool readInt(const char* text, int64_t lo, int64_t hi, int64_t* out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  if (*end || v < lo || v > hi) return false;
  *out = v;
  return true;
}

Answer plain(int status, const std::string& text) {
  Answer a;
  a.status = status;
  a.body = text + "\n";
  return a;
}

}  // namespace

// A variable that is absent keeps Config's default. One that is present but invalid fails the
// whole read, and *out changes only on success.
bool readConfig(const std::function<const char*(const char*)>& env, Config* out, std::string* error) {
  Config c;
  int64_t n;
  if (const char* v = env("KP_SERVER_HOST")) {
    if (!*v) return *error = "KP_SERVER_HOST is empty", false;
    c.host = v;
  }
  if (const char* v = env("KP_SERVER_PORT")) {
    if (!readInt(v, 0, 65535, &n)) return *error = "KP_SERVER_PORT must be 0-65535 (0: any free port)", false;
    c.port = int(n);
  }
  if (const char* v = env("KP_SERVER_DATABASE")) {
    if (!*v) return *error = "KP_SERVER_DATABASE is empty", false;
    c.database = v;
  }
  if (const char* v = env("KP_SERVER_TOKEN")) {
    // An empty token is accepted and turns the dashboard off; a non-empty one needs at least 16
    // characters.
    if (*v && std::string(v).size() < 16)
      return *error = "KP_SERVER_TOKEN must be at least 16 characters (or empty: no dashboard)", false;
    c.token = v;
  }
  if (const char* v = env("KP_SERVER_RETENTION_DAYS")) {
    if (!readInt(v, 1, 36500, &n)) return *error = "KP_SERVER_RETENTION_DAYS must be 1-36500", false;
    c.retention_days = int(n);
  }
  if (const char* v = env("KP_SERVER_THREADS")) {
    if (!readInt(v, 1, 256, &n)) return *error = "KP_SERVER_THREADS must be 1-256", false;
    c.threads = int(n);
  }
  *out = c;
  return true;
}

std::string formatVersion(int64_t h) {
  char buf[32];
  // Versions are kept in hundredths: 63 prints as 0.63 and 12345 as 123.45.
  std::snprintf(buf, sizeof buf, "%lld.%02lld", (long long)(h / 100), (long long)(h % 100));
  return buf;
}

bool parseVersion(const std::string& text, int64_t* hundredths) {
  size_t i = 0;
  int64_t whole = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i < 5) whole = whole * 10 + (text[i++] - '0');
  if (i == 0) return false;
  int64_t fraction = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    int digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      if (++digits > 2) return false;
      fraction = fraction * 10 + (text[i++] - '0');
    }
    if (digits == 0) return false;
    // One decimal means tenths: "0.6" and "0.60" are both 60 hundredths, while "0.06" is 6.
    if (digits == 1) fraction *= 10;
  }
  if (i != text.size()) return false;
  const int64_t v = whole * 100 + fraction;
  const online::WireField& f = online::wireField(online::WireId::Version);
  // The limits are those of the version field on the wire, so only versions a report could carry
  // are accepted.
  if (v < f.min || v > f.max) return false;
  *hundredths = v;
  return true;
}

Service::Service(Store& store, Config config, std::function<int64_t()> now)
    : store_(store), config_(std::move(config)), now_(std::move(now)) {}

Answer Service::report(const std::string& body) {
  const ParseResult parsed = parseBody(body);
  if (parsed.status != 200) return plain(parsed.status, "rejected: " + parsed.error);
  const Report& r = parsed.report;
  const int64_t day = dayOf(now_());
  std::string error;
  // A bare check (nothing, or only the identifier) is counted for its day and no more.
  const bool stored = r.kind == Report::Kind::Check ? store_.addCheck(day, &error) : store_.addReport(r, day, &error);
  Release latest;
  bool found = false;
  // A failed write or a failed release lookup answers 503, not a version.
  if (!stored || !store_.latest(&latest, &found, &error)) {
    std::fprintf(stderr, "kp-server: store: %s\n", error.c_str());
    return plain(503, "unavailable: the store cannot be reached");
  }
  // number holds the sender's version in hundredths when present is set.
  const FieldValue& sender = r[online::WireId::Version];
  // A sender that does not say its version gets the latest; it compares for itself.
  if (found && (!sender.present || latest.version > sender.number))
    return plain(200, formatVersion(latest.version) + " " + latest.url);
  // Otherwise the sender's own version is echoed back, or 0.00 when it gave none and nothing is
  // published.
  return plain(200, formatVersion(sender.present ? sender.number : 0));
}

bool Service::tokenMatches(const std::string& token) const {
  // An unset token never matches. A length mismatch returns early, so only the length can show in
  // the timing.
  if (config_.token.empty() || token.size() != config_.token.size()) return false;
  // Every byte is compared, so the time taken tells nothing about the token.
  unsigned char diff = 0;
  for (size_t i = 0; i < token.size(); ++i) diff |= static_cast<unsigned char>(token[i] ^ config_.token[i]);
  return diff == 0;
}

Answer Service::dashboardPage(const std::string& token) const {
  // Answers 404 when the dashboard is switched off and 401 for a wrong or missing token.
  if (config_.token.empty()) return plain(404, "the dashboard is off: set KP_SERVER_TOKEN");
  if (!tokenMatches(token)) return plain(401, "a valid token is needed: /dashboard?token=...");
  Answer a;
  a.type = "text/html; charset=utf-8";
  a.body = kDashboardPage;
  return a;
}

Answer Service::dashboardData(const std::string& token, int days) {
  if (config_.token.empty()) return plain(404, "the dashboard is off: set KP_SERVER_TOKEN");
  if (!tokenMatches(token)) return plain(401, "a valid token is needed");
  // days is clamped to 1 through the retention period, since older days have been purged.
  if (days < 1) days = 1;
  if (days > config_.retention_days) days = config_.retention_days;
  Answer a;
  std::string error;
  if (!dashboardJson(store_, dayOf(now_()), days, &a.body, &error)) {
    std::fprintf(stderr, "kp-server: dashboard: %s\n", error.c_str());
    return plain(503, "unavailable: the store cannot be reached");
  }
  a.type = "application/json";
  return a;
}

int64_t Service::purge() {
  int64_t removed = 0;
  std::string error;
  // Cutoff day: with today at day 20000 and 365 days of retention, store_.purge receives 19635.
  if (!store_.purge(dayOf(now_()) - config_.retention_days, &removed, &error)) {
    std::fprintf(stderr, "kp-server: purge: %s\n", error.c_str());
    // -1 tells callers the purge failed; 0 means nothing was old enough to remove.
    return -1;
  }
  return removed;
}

}  // namespace server
