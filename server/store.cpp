/*
 * Persists reports, monitors, releases and per-day check counts through a small pool of database
 * connections. Each public call borrows one connection with Lease, runs its SQL and hands it back
 * when the lease goes out of scope. open fills the pool and migrates the schema on the first
 * connection only. The reports and monitors columns come from the shared field table: a field
 * whose part is Monitor goes to monitors and every other field goes to reports. Writes that need
 * several statements run inside transaction, which rolls back if any step fails.
 */
#include "server/store.h"

#include <algorithm>
#include <set>

namespace server {

using online::kWireFieldCount;
using online::kWireFields;
using online::WireField;
using online::WireKind;
using online::WirePart;

// A connection taken from the pool for one piece of work and given back after it.
class Store::Lease {
 public:
  // Blocks until a connection is idle and takes the most recently returned one; with SQLite the
  // pool holds a single connection, so every call waits its turn here.
  explicit Lease(Store& s) : s_(s) {
    std::unique_lock<std::mutex> hold(s_.lock_);
    s_.freed_.wait(hold, [&] { return !s_.idle_.empty(); });
    db_ = std::move(s_.idle_.back());
    s_.idle_.pop_back();
  }
  // The connection goes back under the mutex, and the waiter is notified after the lock is
  // released so it can take the mutex at once.
  ~Lease() {
    {
      std::lock_guard<std::mutex> hold(s_.lock_);
      s_.idle_.push_back(std::move(db_));
    }
    s_.freed_.notify_one();
  }
  Db& operator*() { return *db_; }
  Db* operator->() { return db_.get(); }

 private:
  Store& s_;
  std::unique_ptr<Db> db_;
};

namespace {

// A session-level PostgreSQL lock, held until the matching unlock with the same key on the same
// connection.
const char kSchemaLock[] = "SELECT pg_advisory_lock(7270062)";
const char kSchemaUnlock[] = "SELECT pg_advisory_unlock(7270062)";

// Quoting makes each field's column name an identifier, so a name that is also an SQL keyword
// still works.
std::string quoted(const char* name) { return std::string("\"") + name + "\""; }

// Both integer kinds map to BIGINT; every other kind is stored as TEXT.
const char* columnType(WireKind k) {
  switch (k) {
    case WireKind::Unsigned:
    case WireKind::Signed: return "BIGINT";
    case WireKind::Real: return "DOUBLE PRECISION";
    default: return "TEXT";
  }
}

// The two predicates are exact opposites, so each field belongs to exactly one of the two tables.
bool inReports(const WireField& f) { return f.part != WirePart::Monitor; }
bool inMonitors(const WireField& f) { return f.part == WirePart::Monitor; }

// A value that is not present becomes NULL whatever its kind; otherwise the kind decides which
// member of FieldValue is read.
SqlValue toSql(const WireField& f, const FieldValue& v) {
  if (!v.present) return SqlValue::null();
  switch (f.kind) {
    case WireKind::Unsigned:
    case WireKind::Signed: return SqlValue::of(v.number);
    case WireKind::Real: return SqlValue::real(v.real);
    default: return SqlValue::text(v.text);
  }
}

bool columnsOf(Db& db, const char* table, std::set<std::string>* out, std::string* error) {
  std::vector<SqlRow> rows;
  if (db.dialect() == Dialect::Sqlite) {
    if (!db.exec(std::string("PRAGMA table_info(") + table + ")", {}, &rows, error)) return false;
    for (const SqlRow& r : rows) out->insert(r[1].s);
  } else {
    // Limited to the current schema, so a table with the same name in another schema does not
    // count.
    if (!db.exec("SELECT column_name FROM information_schema.columns "
                 "WHERE table_schema = current_schema() AND table_name = ?",
                 {SqlValue::text(table)}, &rows, error))
      return false;
    for (const SqlRow& r : rows) out->insert(r[0].s);
  }
  return true;
}

// Columns the field table has and the stored table lacks are added (older stores, or a
// program that learned a field); existing rows read NULL there.
bool addMissingColumns(Db& db, const char* table, bool (*belongs)(const WireField&), std::string* error) {
  std::set<std::string> have;
  if (!columnsOf(db, table, &have, error)) return false;
  for (size_t r = 0; r < kWireFieldCount; ++r) {
    const WireField& f = kWireFields[r];
    // Fields of the other table and columns that already exist are skipped, so running this again
    // on an up-to-date store changes nothing.
    if (!belongs(f) || have.count(f.column)) continue;
    const std::string sql = std::string("ALTER TABLE ") + table + " ADD COLUMN " + quoted(f.column) +
                            " " + columnType(f.kind);
    if (!db.exec(sql, {}, nullptr, error)) return false;
  }
  return true;
}

bool runAll(Db& db, const std::vector<std::string>& statements, std::string* error) {
  for (const std::string& s : statements)
    if (!db.exec(s, {}, nullptr, error)) return false;
  return true;
}

// BEGIN IMMEDIATE takes SQLite's write lock at the start instead of at the first write.
const char* beginWrite(Dialect d) { return d == Dialect::Sqlite ? "BEGIN IMMEDIATE" : "BEGIN"; }

// Runs `work` in a transaction, rolled back when it fails.
template <typename Work>
bool transaction(Db& db, std::string* error, Work work) {
  if (!db.exec(beginWrite(db.dialect()), {}, nullptr, error)) return false;
  // A failed COMMIT also falls through to ROLLBACK.
  if (work() && db.exec("COMMIT", {}, nullptr, error)) return true;
  // The ROLLBACK's own error is discarded, so `error` keeps the message of the step that actually
  // failed.
  std::string ignored;
  db.exec("ROLLBACK", {}, nullptr, &ignored);
  return false;
}

}  // namespace

std::unique_ptr<Store> Store::open(const std::string& target, int connections, std::string* error) {
  std::unique_ptr<Store> s(new Store());
  s->dialect_ = isPostgresUrl(target) ? Dialect::Postgres : Dialect::Sqlite;
  // One SQLite connection: its writes take turns anyway, and a queue in the process is
  // cheaper than the file lock's back-off.
  const int n = s->dialect_ == Dialect::Sqlite ? 1 : std::max(1, connections);
  for (int i = 0; i < n; ++i) {
    std::unique_ptr<Db> db = openDatabase(target, error);
    // The partly built Store is released here, together with any connections it already opened.
    if (!db) return nullptr;
    // Only the first connection migrates; the connections opened after it find the schema already
    // in place.
    if (i == 0 && !s->migrate(*db, error)) return nullptr;
    s->idle_.push_back(std::move(db));
  }
  return s;
}

bool Store::migrate(Db& db, std::string* error) {
  const bool pg = db.dialect() == Dialect::Postgres;
  // Instances starting together must not create the same table twice.
  if (pg && !db.exec(kSchemaLock, {}, nullptr, error)) return false;
  const std::string id = pg ? "id BIGSERIAL PRIMARY KEY" : "id INTEGER PRIMARY KEY";
  bool ok = runAll(db, {
      "CREATE TABLE IF NOT EXISTS kp_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
      "CREATE TABLE IF NOT EXISTS releases (version BIGINT PRIMARY KEY, url TEXT NOT NULL, "
      "published BIGINT NOT NULL)",
      "CREATE TABLE IF NOT EXISTS checks (day BIGINT PRIMARY KEY, count BIGINT NOT NULL)",
      "CREATE TABLE IF NOT EXISTS reports (" + id + ", day BIGINT NOT NULL)",
      "CREATE TABLE IF NOT EXISTS monitors (report_id BIGINT NOT NULL REFERENCES reports(id) "
      "ON DELETE CASCADE, idx INTEGER NOT NULL)",
  }, error);
  // The order matters: the reports_hash index needs a hash column, and only addMissingColumns can
  // add it, because the CREATE TABLE gives reports nothing but id and day.
  ok = ok && addMissingColumns(db, "reports", inReports, error) &&
       addMissingColumns(db, "monitors", inMonitors, error) &&
       runAll(db, {
           "CREATE INDEX IF NOT EXISTS reports_day ON reports (day)",
           "CREATE INDEX IF NOT EXISTS reports_hash ON reports (hash)",
           "CREATE INDEX IF NOT EXISTS monitors_report ON monitors (report_id)",
       }, error) &&
       db.exec("INSERT INTO kp_meta (key, value) VALUES ('schema', ?) "
               "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
               {SqlValue::text(std::to_string(kSchemaVersion))}, nullptr, error);
  // The unlock runs even when a step failed, so a connection returned to the pool never still
  // holds the lock.
  if (pg) {
    std::string ignored;
    db.exec(kSchemaUnlock, {}, nullptr, &ignored);
  }
  return ok;
}

// The SQL text is built before the lease is taken, so the connection is held only while the
// transaction runs.
bool Store::addReport(const Report& report, int64_t day, std::string* error) {
  std::string columns = "day", marks = "?";
  std::vector<SqlValue> values{SqlValue::of(day)};
  for (size_t r = 0; r < kWireFieldCount; ++r) {
    if (!inReports(kWireFields[r])) continue;
    columns += ", " + quoted(kWireFields[r].column);
    marks += ", ?";
    values.push_back(toSql(kWireFields[r], report.values[r]));
  }
  std::string monitor_columns = "report_id, idx", monitor_marks = "?, ?";
  // The monitor columns use the same filter in the same order as the value loop at 255, so each
  // placeholder lines up with its value.
  for (size_t r = 0; r < kWireFieldCount; ++r) {
    if (!inMonitors(kWireFields[r])) continue;
    monitor_columns += ", " + quoted(kWireFields[r].column);
    monitor_marks += ", ?";
  }
  const std::string insert_report = "INSERT INTO reports (" + columns + ") VALUES (" + marks + ") RETURNING id";
  const std::string insert_monitor = "INSERT INTO monitors (" + monitor_columns + ") VALUES (" + monitor_marks + ")";
  Lease db(*this);
  return transaction(*db, error, [&] {
    std::vector<SqlRow> rows;
    // RETURNING must yield exactly one row carrying the new id; anything else fails the work and
    // rolls back the report row.
    if (!db->exec(insert_report, values, &rows, error) || rows.size() != 1) return false;
    const int64_t id = rows[0][0].asInt();
    // A report with two monitors runs three inserts inside one transaction: either all of them are
    // stored or none is.
    for (const MonitorValues& m : report.monitors) {
      std::vector<SqlValue> mv{SqlValue::of(id), SqlValue::of(m.index)};
      for (size_t r = 0; r < kWireFieldCount; ++r)
        if (inMonitors(kWireFields[r])) mv.push_back(toSql(kWireFields[r], m.values[r]));
      if (!db->exec(insert_monitor, mv, nullptr, error)) return false;
    }
    return true;
  });
}

// The first check of a day inserts a count of 1, and each later check adds 1, so three checks on
// one day leave a count of 3.
bool Store::addCheck(int64_t day, std::string* error) {
  Lease db(*this);
  return db->exec("INSERT INTO checks (day, count) VALUES (?, 1) "
                  "ON CONFLICT (day) DO UPDATE SET count = checks.count + 1",
                  {SqlValue::of(day)}, nullptr, error);
}

// Publishing a version that already exists replaces its url and publication time.
bool Store::publish(int64_t version, const std::string& url, int64_t now, std::string* error) {
  Lease db(*this);
  return db->exec("INSERT INTO releases (version, url, published) VALUES (?, ?, ?) "
                  "ON CONFLICT (version) DO UPDATE SET url = excluded.url, published = excluded.published",
                  {SqlValue::of(version), SqlValue::text(url), SqlValue::of(now)}, nullptr, error);
}

bool Store::releases(std::vector<Release>* out, std::string* error) {
  std::vector<SqlRow> rows;
  Lease db(*this);
  if (!db->exec("SELECT version, url, published FROM releases ORDER BY version", {}, &rows, error)) return false;
  for (const SqlRow& r : rows) out->push_back(Release{r[0].asInt(), r[1].s, r[2].asInt()});
  return true;
}

bool Store::latest(Release* out, bool* found, std::string* error) {
  std::vector<SqlRow> rows;
  Lease db(*this);
  // Versions are stored in hundredths, so 100 (1.00) sorts above 63 (0.63).
  if (!db->exec("SELECT version, url, published FROM releases ORDER BY version DESC LIMIT 1", {}, &rows, error))
    return false;
  *found = !rows.empty();
  if (*found) *out = Release{rows[0][0].asInt(), rows[0][1].s, rows[0][2].asInt()};
  return true;
}

// Only days strictly before first_kept_day are removed; the first kept day itself stays.
bool Store::purge(int64_t first_kept_day, int64_t* removed, std::string* error) {
  Lease db(*this);
  const std::vector<SqlValue> day{SqlValue::of(first_kept_day)};
  return transaction(*db, error, [&] {
    std::vector<SqlRow> rows;
    // The count is taken inside the same transaction as the deletes, so `removed` matches the
    // reports that are actually deleted.
    if (!db->exec("SELECT COUNT(*) FROM reports WHERE day < ?", day, &rows, error)) return false;
    *removed = rows.empty() ? 0 : rows[0][0].asInt();
    // Monitors are deleted explicitly before their reports, so the result does not depend on the
    // ON DELETE CASCADE being enforced.
    return db->exec("DELETE FROM monitors WHERE report_id IN (SELECT id FROM reports WHERE day < ?)",
                    day, nullptr, error) &&
           db->exec("DELETE FROM reports WHERE day < ?", day, nullptr, error) &&
           db->exec("DELETE FROM checks WHERE day < ?", day, nullptr, error);
  });
}

bool Store::counts(StoreCounts* out, std::string* error) {
  std::vector<SqlRow> rows;
  Lease db(*this);
  // All three figures come from a single statement, and COALESCE turns an empty checks table into
  // 0 instead of NULL.
  if (!db->exec("SELECT (SELECT COUNT(*) FROM reports), (SELECT COUNT(*) FROM monitors), "
                "(SELECT COALESCE(SUM(count), 0) FROM checks)",
                {}, &rows, error) || rows.size() != 1)
    return false;
  *out = StoreCounts{rows[0][0].asInt(), rows[0][1].asInt(), rows[0][2].asInt()};
  return true;
}

bool Store::query(const std::string& sql, const std::vector<SqlValue>& params, std::vector<SqlRow>* rows,
                  std::string* error) {
  // The lease is held for this one statement only.
  Lease db(*this);
  return db->exec(sql, params, rows, error);
}

}  // namespace server
