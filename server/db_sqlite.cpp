#include <sqlite3.h>

#include "server/db.h"

namespace server {

namespace {

class SqliteDb : public Db {
 public:
  explicit SqliteDb(sqlite3* db) : db_(db) {}
  ~SqliteDb() override { sqlite3_close(db_); }

  Dialect dialect() const override { return Dialect::Sqlite; }

  bool exec(const std::string& sql, const std::vector<SqlValue>& params, std::vector<SqlRow>* rows,
            std::string* error) override {
    sqlite3_stmt* st = nullptr;
    // Only the first statement in sql is prepared; the tail pointer is not kept.
    if (sqlite3_prepare_v2(db_, sql.c_str(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
      *error = sqlite3_errmsg(db_);
      return false;
    }
    for (size_t k = 0; k < params.size(); ++k) {
      const SqlValue& p = params[k];
      // SQLite parameter indexes start at 1, so params[0] fills the first '?'.
      const int at = int(k + 1);
      switch (p.type) {
        case SqlValue::Type::Null: sqlite3_bind_null(st, at); break;
        case SqlValue::Type::Int: sqlite3_bind_int64(st, at, p.i); break;
        case SqlValue::Type::Real: sqlite3_bind_double(st, at, p.d); break;
        case SqlValue::Type::Text:
          // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes before the call returns.
          sqlite3_bind_text(st, at, p.s.data(), int(p.s.size()), SQLITE_TRANSIENT);
          break;
      }
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      // Rows are still stepped through when the caller does not want them, so the statement runs
      // to completion either way.
      if (!rows) continue;
      SqlRow row;
      const int n = sqlite3_column_count(st);
      for (int c = 0; c < n; ++c) {
        // Cells that are neither integer, real nor null, such as blobs, are read through the text
        // accessor with their byte length.
        switch (sqlite3_column_type(st, c)) {
          case SQLITE_INTEGER: row.push_back(SqlValue::of(sqlite3_column_int64(st, c))); break;
          case SQLITE_FLOAT: row.push_back(SqlValue::real(sqlite3_column_double(st, c))); break;
          case SQLITE_NULL: row.push_back(SqlValue::null()); break;
          default: {
            const unsigned char* t = sqlite3_column_text(st, c);
            row.push_back(SqlValue::text(std::string(reinterpret_cast<const char*>(t),
                                                     size_t(sqlite3_column_bytes(st, c)))));
          }
        }
      }
      rows->push_back(std::move(row));
    }
    // Any code other than DONE after the loop, such as a constraint failure, ends the call with
    // SQLite's message.
    const bool ok = rc == SQLITE_DONE;
    if (!ok) *error = sqlite3_errmsg(db_);
    sqlite3_finalize(st);
    return ok;
  }

 private:
  sqlite3* db_;
};

}  // namespace

std::unique_ptr<Db> openSqlite(const std::string& path, std::string* error) {
  sqlite3* db = nullptr;
  // NOMUTEX leaves out SQLite's per-connection locking, so a connection must not be used by two
  // threads at once.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    *error = db ? sqlite3_errmsg(db) : "out of memory";
    // sqlite3_close accepts a null handle, and it also releases a handle that failed to open.
    sqlite3_close(db);
    return nullptr;
  }
  // A second process (the publish command beside a running service) waits its turn instead
  // of failing; the journal lets readers go on while a report is written.
  sqlite3_busy_timeout(db, 10000);
  auto out = std::make_unique<SqliteDb>(db);
  // The journal mode's message is kept apart. It is copied into *error only when *error is still
  // empty after the chain stops.
  std::string ignored;
  if (!out->exec("PRAGMA journal_mode=WAL", {}, nullptr, &ignored) ||
      !out->exec("PRAGMA synchronous=NORMAL", {}, nullptr, error) ||
      !out->exec("PRAGMA foreign_keys=ON", {}, nullptr, error)) {
    if (error->empty()) *error = ignored;
    return nullptr;
  }
  return out;
}

}  // namespace server
