#include "server/db.h"

#include <cstdlib>

namespace server {

int64_t SqlValue::asInt() const {
  switch (type) {
    case Type::Int: return i;
    // The conversion truncates toward zero, so 2.9 gives 2 and -2.9 gives -2.
    case Type::Real: return int64_t(d);
    // Text is read as a leading decimal integer: "42abc" gives 42, and text that is not a number
    // gives 0.
    case Type::Text: return std::strtoll(s.c_str(), nullptr, 10);
    default: return 0;
  }
}

double SqlValue::asReal() const {
  switch (type) {
    case Type::Int: return double(i);
    case Type::Real: return d;
    case Type::Text: return std::strtod(s.c_str(), nullptr);
    default: return 0;
  }
}

bool isPostgresUrl(const std::string& t) {
  return t.compare(0, 11, "postgres://") == 0 || t.compare(0, 13, "postgresql://") == 0;
}

std::unique_ptr<Db> openDatabase(const std::string& target, std::string* error) {
  return isPostgresUrl(target) ? openPostgres(target, error) : openSqlite(target, error);
}

}  // namespace server
