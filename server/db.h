// The two stores the service can keep its data in behind one small interface: SQLite (one
// file, the default) and PostgreSQL (a database URL, for several instances sharing a
// store). Statements are written once with '?' placeholders and always take their values
// as parameters.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace server {

struct SqlValue {
  enum class Type { Null, Int, Real, Text } type = Type::Null;
  int64_t i = 0;
  double d = 0;
  std::string s;

  static SqlValue null() { return SqlValue(); }
  static SqlValue of(int64_t v) { SqlValue x; x.type = Type::Int; x.i = v; return x; }
  static SqlValue real(double v) { SqlValue x; x.type = Type::Real; x.d = v; return x; }
  static SqlValue text(std::string v) { SqlValue x; x.type = Type::Text; x.s = std::move(v); return x; }
  bool isNull() const { return type == Type::Null; }
  int64_t asInt() const;
  double asReal() const;
};

using SqlRow = std::vector<SqlValue>;

enum class Dialect { Sqlite, Postgres };

class Db {
 public:
  virtual ~Db() = default;
  virtual Dialect dialect() const = 0;
  // Runs one statement; rows (when given) receive what it returns. On failure returns false
  // with the database's message in *error.
  virtual bool exec(const std::string& sql, const std::vector<SqlValue>& params,
                    std::vector<SqlRow>* rows, std::string* error) = 0;
};

// "postgres://" and "postgresql://" URLs open PostgreSQL; anything else is a SQLite file.
bool isPostgresUrl(const std::string& target);

// Opens a connection; null with *error set when it cannot.
std::unique_ptr<Db> openSqlite(const std::string& path, std::string* error);
std::unique_ptr<Db> openPostgres(const std::string& url, std::string* error);
std::unique_ptr<Db> openDatabase(const std::string& target, std::string* error);

}  // namespace server
