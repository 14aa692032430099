/*
 * Implements the database interface on libpq. Each exec rewrites the '?' placeholders into
 * PostgreSQL's numbered form and sends every parameter as text. Result cells come back typed by
 * the column's type number: integers, reals, or strings for everything else. openPostgres connects
 * and wraps the connection in an object that owns it and finishes it on destruction. It then
 * lowers the notice level before handing the connection out.
 */
#include <libpq-fe.h>

#include <cstdio>

#include "server/db.h"

namespace server {

namespace {

// Type numbers of the results the statements return.
constexpr Oid kInt2 = 21, kInt4 = 23, kInt8 = 20, kFloat4 = 700, kFloat8 = 701, kNumeric = 1700;

// '?' placeholders become $1, $2, ...; no statement has a '?' inside a literal.
std::string numbered(const std::string& sql) {
  std::string out;
  int n = 0;
  for (char c : sql) {
    // Placeholders are numbered left to right, so "a=? and b=?" becomes "a=$1 and b=$2".
    if (c == '?') out += "$" + std::to_string(++n);
    else out += c;
  }
  return out;
}

class PostgresDb : public Db {
 public:
  explicit PostgresDb(PGconn* c) : conn_(c) {}
  ~PostgresDb() override { PQfinish(conn_); }

  Dialect dialect() const override { return Dialect::Postgres; }

  bool exec(const std::string& sql, const std::vector<SqlValue>& params, std::vector<SqlRow>* rows,
            std::string* error) override {
    // texts keeps the string forms alive, so the pointers in values stay valid until PQexecParams
    // returns. Both vectors are sized up front, so nothing reallocates under those pointers.
    std::vector<std::string> texts(params.size());
    std::vector<const char*> values(params.size());
    for (size_t k = 0; k < params.size(); ++k) {
      const SqlValue& p = params[k];
      char buf[64];
      switch (p.type) {
        // A null pointer is how libpq receives SQL NULL. The continue skips the pointer assignment
        // at the end of the loop.
        case SqlValue::Type::Null: values[k] = nullptr; continue;
        case SqlValue::Type::Int: texts[k] = std::to_string(p.i); break;
        // %.17g prints enough digits for the double to read back as the same value.
        case SqlValue::Type::Real: std::snprintf(buf, sizeof buf, "%.17g", p.d); texts[k] = buf; break;
        case SqlValue::Type::Text: texts[k] = p.s; break;
      }
      values[k] = texts[k].c_str();
    }
    // Null type and length arrays let the server infer each parameter's type from the text. The
    // final 0 asks for results in text form.
    PGresult* r = PQexecParams(conn_, numbered(sql).c_str(), int(params.size()), nullptr,
                               values.data(), nullptr, nullptr, 0);
    const ExecStatusType st = PQresultStatus(r);
    // Both statuses count as success: COMMAND_OK for statements without rows, TUPLES_OK for those
    // that return rows.
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
      *error = PQerrorMessage(conn_);
      PQclear(r);
      return false;
    }
    if (rows && st == PGRES_TUPLES_OK) {
      const int n = PQntuples(r), cols = PQnfields(r);
      for (int i = 0; i < n; ++i) {
        SqlRow row;
        for (int c = 0; c < cols; ++c) {
          if (PQgetisnull(r, i, c)) {
            row.push_back(SqlValue::null());
            continue;
          }
          const char* v = PQgetvalue(r, i, c);
          const Oid t = PQftype(r, c);
          // Integer and numeric columns are parsed from their text form. Any other type, such as
          // text or a date, stays a string whose length comes from libpq.
          if (t == kInt2 || t == kInt4 || t == kInt8) row.push_back(SqlValue::of(std::strtoll(v, nullptr, 10)));
          else if (t == kFloat4 || t == kFloat8 || t == kNumeric) row.push_back(SqlValue::real(std::strtod(v, nullptr)));
          else row.push_back(SqlValue::text(std::string(v, size_t(PQgetlength(r, i, c)))));
        }
        rows->push_back(std::move(row));
      }
    }
    PQclear(r);
    return true;
  }

 private:
  PGconn* conn_;
};

}  // namespace

std::unique_ptr<Db> openPostgres(const std::string& url, std::string* error) {
  PGconn* c = PQconnectdb(url.c_str());
  if (PQstatus(c) != CONNECTION_OK) {
    *error = PQerrorMessage(c);
    // The connection object is released on failure as well, before null is returned.
    PQfinish(c);
    return nullptr;
  }
  // If the SET that follows fails, returning null destroys out, and that finishes the connection.
  auto out = std::make_unique<PostgresDb>(c);
  // Quiet the notices "IF NOT EXISTS" raises on every start.
  if (!out->exec("SET client_min_messages TO warning", {}, nullptr, error)) return nullptr;
  return out;
}

}  // namespace server
