// What the service keeps: releases, reports with their monitors, and per-day counts of
// bare checks. The schema follows the shared field table (one column per field) and is
// created and brought up to date by the service itself when it opens the store.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/body.h"
#include "server/db.h"

namespace server {

struct Release {
  int64_t version = 0;  // hundredths: 63 is 0.63
  std::string url;
  int64_t published = 0;  // seconds since 1970 (UTC)
};

struct StoreCounts {
  int64_t reports = 0, monitors = 0, checks = 0;
};

// The schema this build writes; older stores are brought up to it when opened.
constexpr int kSchemaVersion = 1;

class Store {
 public:
  // Opens `connections` connections to a SQLite file or a PostgreSQL URL and migrates.
  static std::unique_ptr<Store> open(const std::string& target, int connections, std::string* error);

  Dialect dialect() const { return dialect_; }

  bool addReport(const Report& report, int64_t day, std::string* error);
  bool addCheck(int64_t day, std::string* error);
  bool publish(int64_t version, const std::string& url, int64_t now, std::string* error);
  bool releases(std::vector<Release>* out, std::string* error);
  // The highest published version; *found false when none is.
  bool latest(Release* out, bool* found, std::string* error);
  // Deletes reports, their monitors and check counts of days before `first_kept_day`.
  bool purge(int64_t first_kept_day, int64_t* removed_reports, std::string* error);
  bool counts(StoreCounts* out, std::string* error);
  // One statement on a pooled connection (the dashboard's queries).
  bool query(const std::string& sql, const std::vector<SqlValue>& params, std::vector<SqlRow>* rows,
             std::string* error);

 private:
  class Lease;
  Store() = default;
  bool migrate(Db& db, std::string* error);

  Dialect dialect_ = Dialect::Sqlite;
  std::mutex lock_;
  std::condition_variable freed_;
  std::vector<std::unique_ptr<Db>> idle_;
};

// Days since 1970-01-01 (UTC) of a time in seconds.
inline int64_t dayOf(int64_t seconds) { return seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400; }

}  // namespace server
