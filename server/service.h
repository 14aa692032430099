// The service's answers, apart from the HTTP plumbing (main.cpp): the report endpoint's
// version line, the dashboard's page and data, and the configuration from the environment.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "server/store.h"

namespace server {

struct Config {
  std::string host = "127.0.0.1";
  int port = 8080;
  std::string database = "kp-server.sqlite";  // a file, or a postgres:// URL
  std::string token;                          // empty: the dashboard is off
  int retention_days = 365;
  int threads = 8;
};

// Reads KP_SERVER_HOST, KP_SERVER_PORT, KP_SERVER_DATABASE, KP_SERVER_TOKEN,
// KP_SERVER_RETENTION_DAYS and KP_SERVER_THREADS through `env`; false with a message for
// a value that is set but unusable.
bool readConfig(const std::function<const char*(const char*)>& env, Config* out, std::string* error);

struct Answer {
  int status = 200;
  std::string type = "text/plain; charset=utf-8";
  std::string body;
};

// "0.63" for 63; versions are kept in hundredths, as the program compares them.
std::string formatVersion(int64_t hundredths);
// "0.63", "1", "1.5" -> hundredths; false for anything the program could not tell apart
// (more than two decimals), zero, or too large.
bool parseVersion(const std::string& text, int64_t* hundredths);

class Service {
 public:
  // `now` gives the time in seconds since 1970 (UTC).
  Service(Store& store, Config config, std::function<int64_t()> now);

  // POST /api.php: stores what the body carries and answers the version line.
  Answer report(const std::string& body);
  // GET /dashboard and its data; `token` as the request presented it.
  Answer dashboardPage(const std::string& token) const;
  Answer dashboardData(const std::string& token, int days);
  // Deletes what is older than the retention; the number of reports removed, -1 on failure.
  int64_t purge();

  bool tokenMatches(const std::string& token) const;
  const Config& config() const { return config_; }

 private:
  Store& store_;
  Config config_;
  std::function<int64_t()> now_;
};

// The dashboard's figures of the last `days` days up to `today`, as JSON.
bool dashboardJson(Store& store, int64_t today, int days, std::string* json, std::string* error);

// The page, built into the program.
extern const char kDashboardPage[];

}  // namespace server
