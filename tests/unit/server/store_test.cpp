// The store and the service's answers over it, on SQLite and on PostgreSQL.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <set>

#include "server/service.h"
#include "tests/unit/server/report_bodies.h"

namespace {

using server::Store;

constexpr int64_t kNow = 1765000000;  // 2025-12-06, a Saturday
// The day number of kNow; stored day columns are compared with it, and the retention and dashboard
// tests count days back from it.
const int64_t kToday = server::dayOf(kNow);

// Reads the connection URL from the first line of the file named by KP_TEST_POSTGRES_URL_FILE. If
// the variable is unset, or the file cannot be read, the result is an empty string, and the
// PostgreSQL cases are skipped instead of failing.
std::string postgresUrl() {
  const char* file = std::getenv("KP_TEST_POSTGRES_URL_FILE");
  if (!file) return std::string();
  std::ifstream in(file);
  std::string url;
  std::getline(in, url);
  return url;
}

// Runs statements on a connection of its own (setting up old schemas, reading rows back).
struct Direct {
  std::unique_ptr<server::Db> db;
  // A failed statement fails the case non-fatally, reporting the statement and its error, and
  // returns whatever rows were collected. Callers that index [0] therefore need the statement to
  // return at least one row.
  std::vector<server::SqlRow> rows(const std::string& sql, const std::vector<server::SqlValue>& params = {}) {
    std::vector<server::SqlRow> out;
    std::string error;
    EXPECT_TRUE(db->exec(sql, params, &out, &error)) << sql << ": " << error;
    return out;
  }
  int64_t number(const std::string& sql) {
    auto r = rows(sql);
    // -1 stands for "no row or no column", which keeps it apart from a real count of 0.
    return r.empty() || r[0].empty() ? -1 : r[0][0].asInt();
  }
};

// Each case gets an empty store: a fresh SQLite file, or a fresh schema in the test
// server's database (cases run in parallel there).
class StoreTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // The process id plus a per-process counter names each case's file or schema, so parallel
    // processes and successive cases never share one.
    static std::atomic<int> serial{0};
    const std::string tag = std::to_string(getpid()) + "_" + std::to_string(serial++);
    if (std::string(GetParam()) == "SQLite") {
      target_ = ::testing::TempDir() + "kp_server_" + tag + ".sqlite";
      // Removes a file left under the same name by an earlier run, so the case starts with an
      // empty store.
      std::remove(target_.c_str());
    } else {
      const std::string url = postgresUrl();
      // A skip inside SetUp leaves target_ and schema_ empty and skips the test body, so TearDown
      // has nothing to drop or remove.
      if (url.empty()) GTEST_SKIP() << "no PostgreSQL server for this run";
      schema_ = "t_" + tag;
      admin_.db = server::openPostgres(url, &error_);
      ASSERT_TRUE(admin_.db) << error_;
      admin_.rows("CREATE SCHEMA " + schema_);
      // The search_path option, with its '=' percent-encoded, makes every connection opened from
      // this URL create and find unqualified tables in this case's schema. That covers both the
      // store's connection and Direct's.
      target_ = url + "?options=-csearch_path%3D" + schema_;
    }
    open();
  }

  void TearDown() override {
    // The service is released before the store because it was built on a reference to *store_.
    service_.reset();
    store_.reset();
    // CASCADE removes the schema together with every table created in it.
    if (!schema_.empty() && admin_.db) admin_.rows("DROP SCHEMA " + schema_ + " CASCADE");
    if (schema_.empty() && !target_.empty()) {
      // Also deletes the write-ahead log and shared-memory files that SQLite may keep beside the
      // database.
      for (const char* end : {"", "-wal", "-shm"}) std::remove((target_ + end).c_str());
    }
  }

  void open(int retention = 365) {
    // The old service is reset first because it refers to the store that the next assignment
    // destroys. Calling open again reopens the same target; tests use this to change the retention
    // and to run the schema upgrade.
    service_.reset();
    store_ = Store::open(target_, 4, &error_);
    ASSERT_TRUE(store_) << error_;
    server::Config config;
    config.retention_days = retention;
    config.token = "0123456789abcdef0123";
    // The clock returns now_, so a test moves time by assigning now_ before a call.
    service_.reset(new server::Service(*store_, config, [this] { return now_; }));
  }

  Direct direct() {
    Direct d;
    // Opens a second connection to the same target; for PostgreSQL the URL already carries the
    // case's search_path.
    d.db = server::openDatabase(target_, &error_);
    EXPECT_TRUE(d.db) << error_;
    return d;
  }

  server::StoreCounts counts() {
    server::StoreCounts c;
    EXPECT_TRUE(store_->counts(&c, &error_)) << error_;
    return c;
  }

  std::string target_, schema_, error_;
  Direct admin_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<server::Service> service_;
  // The time the service sees on each call; tests shift it to date reports in the past.
  int64_t now_ = kNow;
};

TEST_P(StoreTest, AnswersTheVersionLine) {
  kptest::Machine machine;
  const std::string full = machine.body();
  // Each step may publish a release, then sends a report body and expects the reply line.
  struct Step {
    const char* publish;  // a release published before the request, or null
    std::string body;
    std::string reply;
  } steps[] = {
      {nullptr, full, "0.62\n"},                                   // nothing published: the sender's own
      {nullptr, "", "0.00\n"},                                     // nothing published, version unknown
      {"0.62", full, "0.62\n"},                                    // the sender is the latest
      {"0.63", full, "0.63 http://example.net/0.63.zip\n"},        // newer: version and address
      {"0.61", full, "0.63 http://example.net/0.63.zip\n"},        // an older release published later
      {nullptr, "", "0.63 http://example.net/0.63.zip\n"},         // empty body: the latest
      {nullptr, "hash=7", "0.63 http://example.net/0.63.zip\n"},   // identifier only: the latest
      {"1.5", machine.body(false, true), "1.50 http://example.net/1.5.zip\n"},
  };
  // All steps share one store, so each step sees every release published before it. The reply
  // names the highest version, not the one published last: after 0.63 and then 0.61 are published,
  // the answer is still 0.63.
  for (const auto& s : steps) {
    if (s.publish) {
      int64_t v;
      ASSERT_TRUE(server::parseVersion(s.publish, &v));
      ASSERT_TRUE(store_->publish(v, std::string("http://example.net/") + s.publish + ".zip", kNow, &error_)) << error_;
    }
    const server::Answer a = service_->report(s.body);
    EXPECT_EQ(a.status, 200) << s.body;
    EXPECT_EQ(a.body, s.reply) << (s.publish ? s.publish : "") << " " << s.body.substr(0, 20);
  }
  // Publishing a version again replaces its address.
  ASSERT_TRUE(store_->publish(150, "https://example.net/fixed.zip", kNow + 5, &error_));
  // Version 150 is the one parsed from "1.5" above; publishing it again changes its address and
  // publication time in place.
  EXPECT_EQ(service_->report(full).body, "1.50 https://example.net/fixed.zip\n");
  std::vector<server::Release> all;
  ASSERT_TRUE(store_->releases(&all, &error_));
  // The four releases are 0.62, 0.63, 0.61 and 1.5; publishing 1.5 again did not add a fifth.
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all.back().url, "https://example.net/fixed.zip");
  EXPECT_EQ(all.back().published, kNow + 5);
}

TEST_P(StoreTest, KeepsEachReportWithItsMonitors) {
  kptest::Machine machine;
  // Flags of 0 mean the output is not attached to the desktop, so it is not stored.
  machine.outputs.push_back(kptest::monitor(0, 800, 600, 0, 0, L"not on the desktop"));
  machine.outputs.push_back(kptest::monitor(kDisplayAttachedToDesktop, 3840, 2160, 0, 0, L"Z\u00e1\u0159\u00ed & Co"));
  // The full report stores the machine's own monitor plus the attached one. The statistics-only
  // report stores no monitors, which gives 2 reports and 2 monitors.
  ASSERT_EQ(service_->report(machine.body()).status, 200);
  ASSERT_EQ(service_->report(machine.body(false, true)).status, 200);
  const server::StoreCounts c = counts();
  EXPECT_EQ(c.reports, 2);
  EXPECT_EQ(c.monitors, 2);
  EXPECT_EQ(c.checks, 0);

  Direct d = direct();
  // Ordered by index, row 0 is the machine's own monitor and row 1 the attached output that is
  // 3840 wide.
  auto rows = d.rows("SELECT r.hash, r.gpu, r.winver, r.ram, r.fps, r.version, r.day, m.idx, m.name, m.cw "
                     "FROM reports r JOIN monitors m ON m.report_id = r.id ORDER BY m.idx");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0].asInt(), 0xABCDEF);
  EXPECT_EQ(rows[0][1].s, "llvmpipe (LLVM 15.0.6, 256 bits)");
  EXPECT_EQ(rows[0][2].s, "10.0.19045");
  EXPECT_EQ(rows[0][3].asInt(), 24576);
  EXPECT_DOUBLE_EQ(rows[0][4].asReal(), 19.5);
  EXPECT_EQ(rows[0][5].asInt(), 62);
  EXPECT_EQ(rows[0][6].asInt(), kToday);
  EXPECT_EQ(rows[0][7].asInt(), 0);
  EXPECT_EQ(rows[0][8].s, "DELL P2419H");
  EXPECT_EQ(rows[1][7].asInt(), 2);  // the skipped output keeps its index free
  // The wide-character name comes back as its UTF-8 bytes.
  EXPECT_EQ(rows[1][8].s, "Z\xc3\xa1\xc5\x99\xc3\xad & Co");
  EXPECT_EQ(rows[1][9].asInt(), 3840);
  // The statistics-only report has no hardware columns.
  EXPECT_EQ(d.number("SELECT COUNT(*) FROM reports WHERE gpu IS NULL AND fps IS NOT NULL AND screens IS NULL"), 1);
}

TEST_P(StoreTest, StoresNothingMoreThanTheReportSays) {
  // A bare check keeps only that a check happened that day: no identifier, no row.
  for (const char* body : {"", "hash=11259375", "hash=11259375"}) ASSERT_EQ(service_->report(body).status, 200);
  server::StoreCounts c = counts();
  EXPECT_EQ(c.reports, 0);
  EXPECT_EQ(c.checks, 3);
  Direct d = direct();
  EXPECT_EQ(d.number("SELECT COUNT(*) FROM checks"), 1);

  // A refused body leaves no trace at all.
  kptest::Machine machine;
  std::string bad = machine.body();
  // A field the wire format does not define makes the whole body refused with 400.
  bad += "&hw[ip]=127.0.0.1";
  EXPECT_EQ(service_->report(bad).status, 400);
  c = counts();
  EXPECT_EQ(c.reports, 0);
  EXPECT_EQ(c.checks, 3);

  // Every stored column is a field of the report (or its day, row and monitor keys):
  // nothing about the sender's connection.
  std::set<std::string> allowed{"id", "day", "report_id", "idx"};
  // The allowed set is built from the wire field table, so a field added there widens this check
  // without editing the test.
  for (size_t i = 0; i < online::kWireFieldCount; ++i) allowed.insert(online::kWireFields[i].column);
  for (const char* table : {"reports", "monitors"}) {
    auto rows = store_->dialect() == server::Dialect::Sqlite
                    ? d.rows(std::string("SELECT name FROM pragma_table_info('") + table + "')")
                    : d.rows("SELECT column_name FROM information_schema.columns WHERE table_schema = current_schema() "
                             "AND table_name = ?", {server::SqlValue::text(table)});
    // Guards against a query that finds no table, which would let the loop below pass with nothing
    // checked.
    EXPECT_GT(rows.size(), 10u);
    for (const auto& r : rows) EXPECT_TRUE(allowed.count(r[0].s)) << table << "." << r[0].s;
  }
}

TEST_P(StoreTest, ForgetsReportsPastTheRetention) {
  kptest::Machine machine;
  machine.outputs.push_back(kptest::monitor(kDisplayAttachedToDesktop, 1280, 1024, 376, 301, L"Second"));
  // Each age stores one full report and one bare check on its day: 400, 31, 30 and 0 days before
  // kNow.
  for (int64_t age : {400, 31, 30, 0}) {
    now_ = kNow - age * 86400;
    ASSERT_EQ(service_->report(machine.body()).status, 200);
    ASSERT_EQ(service_->report("").status, 200);
  }
  now_ = kNow;
  // Retention comes from the config given at open, so reopening with 30 days is what makes the
  // purge below act.
  open(30);
  // The reports that are 400 and 31 days old go; the one exactly 30 days old stays, so the cutoff
  // keeps day kToday - 30. Checks from the dropped days go too, leaving 2. Each remaining report
  // keeps its 2 monitors, which gives 4.
  EXPECT_EQ(service_->purge(), 2);
  const server::StoreCounts c = counts();
  EXPECT_EQ(c.reports, 2);
  EXPECT_EQ(c.monitors, 4);
  EXPECT_EQ(c.checks, 2);
  Direct d = direct();
  EXPECT_EQ(d.number("SELECT MIN(day) FROM reports"), kToday - 30);
  EXPECT_EQ(d.number("SELECT COUNT(*) FROM monitors WHERE report_id NOT IN (SELECT id FROM reports)"), 0);
  // A second purge finds nothing past the cutoff and removes nothing.
  EXPECT_EQ(service_->purge(), 0);
}

TEST_P(StoreTest, BringsAnOlderStoreUpToDate) {
  // The store is closed before its tables are rewritten from outside, so the next open sees only
  // the old layout.
  store_.reset();
  service_.reset();
  {
    // A store from before the hardware columns existed, with a report in it.
    Direct d = direct();
    const bool pg = server::isPostgresUrl(target_);
    // SetUp's open already created the current tables; dropping them makes room for the old layout
    // built below.
    d.rows("DROP TABLE IF EXISTS monitors");
    d.rows("DROP TABLE IF EXISTS reports");
    d.rows(std::string("CREATE TABLE reports (") + (pg ? "id BIGSERIAL PRIMARY KEY" : "id INTEGER PRIMARY KEY") +
           ", day BIGINT NOT NULL, hash BIGINT, fps DOUBLE PRECISION)");
    d.rows("INSERT INTO reports (day, hash, fps) VALUES (?, 5, 30.5)", {server::SqlValue::of(kToday)});
  }
  open();
  open();  // a second start finds nothing to do
  kptest::Machine machine;
  ASSERT_EQ(service_->report(machine.body()).status, 200);
  Direct d = direct();
  EXPECT_EQ(d.number("SELECT COUNT(*) FROM reports"), 2);
  // The old row keeps its stored value and gets NULL in the added hardware column.
  EXPECT_DOUBLE_EQ(d.rows("SELECT fps FROM reports WHERE hash = 5")[0][0].asReal(), 30.5);
  EXPECT_EQ(d.rows("SELECT gpu FROM reports WHERE hash = 5")[0][0].isNull(), true);
  // After the upgrade, kp_meta records the current schema version.
  EXPECT_EQ(d.rows("SELECT value FROM kp_meta WHERE key = 'schema'")[0][0].s, std::to_string(server::kSchemaVersion));
}

TEST_P(StoreTest, DashboardFigures) {
  // Installation A reports twice (the latest counts, with two monitors), B once, C only
  // its statistics, and one bare check; a report from before the window is left out.
  kptest::Machine a(1), b(2), c(3);
  // B's first report is 40 days old, outside the 30-day window the dashboard is asked for below.
  now_ = kNow - 40 * 86400;
  ASSERT_EQ(service_->report(b.body()).status, 200);
  // A's first report, dated yesterday, has one monitor. Its second report, dated today, adds a
  // monitor and fps 30, and only that latest report feeds A's figures.
  now_ = kNow - 86400;
  ASSERT_EQ(service_->report(a.body()).status, 200);
  a.outputs.push_back(kptest::monitor(kDisplayAttachedToDesktop, 2560, 1440, 597, 336, L"Second"));
  a.stats.fps = 30;
  now_ = kNow;
  ASSERT_EQ(service_->report(a.body()).status, 200);
  // Quotes and angle brackets in the GPU name exercise the JSON escaping checked below.
  std::strcpy(b.stats.gpu, "GeForce \"RTX\" <4090>");
  b.stats.fps = 60;
  ASSERT_EQ(service_->report(b.body()).status, 200);
  ASSERT_EQ(service_->report(c.body(false, true)).status, 200);
  ASSERT_EQ(service_->report("").status, 200);

  // The data request is refused with 401 for a wrong token, and the page request for an empty one.
  EXPECT_EQ(service_->dashboardData("wrong token 0000000", 30).status, 401);
  EXPECT_EQ(service_->dashboardPage("").status, 401);
  EXPECT_EQ(service_->dashboardPage("0123456789abcdef0123").status, 200);
  const server::Answer answer = service_->dashboardData("0123456789abcdef0123", 30);
  ASSERT_EQ(answer.status, 200) << answer.body;
  const std::string& j = answer.body;
  // Each expected fragment must appear somewhere in the JSON; a miss prints the fragment and the
  // whole body.
  auto has = [&](const std::string& part) { EXPECT_NE(j.find(part), std::string::npos) << part << "\n" << j; };
  has("\"days\":[{\"day\":\"2025-11-07\",");  // 30 days, the first
  has("{\"day\":\"2025-12-05\",\"reports\":1,\"installations\":1,\"checks\":0}");
  // Today holds the reports of A, B and C, from three installations, plus the one bare check;
  // yesterday holds only A's first report.
  has("{\"day\":\"2025-12-06\",\"reports\":3,\"installations\":3,\"checks\":1}]");
  // A's latest report has 2 monitors and B's has 1. C's statistics-only report has none and is not
  // counted.
  has("\"monitors_per_installation\":[[1,1],[2,1]]");
  // 1920x1080 appears on A's first monitor and on B's; 2560x1440 appears once, on A's added
  // monitor.
  has("\"resolutions\":[[\"1920x1080\",2],[\"2560x1440\",1]]");
  has("\"diagonal_inches\":[[24,3]]");
  has("\"densities\":[[90,3]]");
  has("{\"name\":\"llvmpipe (LLVM 15.0.6, 256 bits)\",\"installations\":1,\"mean_fps\":30.00}");
  has("{\"name\":\"GeForce \\\"RTX\\\" \\u003c4090\\u003e\",\"installations\":1,\"mean_fps\":60.00}");
  has("\"starts\":{\"run\":16,\"setup\":8,\"preview\":4}");
  // Four reports fall inside the window (A twice, B and C once each), from three installations;
  // B's report from 40 days ago is not counted.
  has("\"totals\":{\"reports\":4,\"installations\":3}");
}

// The name generator turns the parameter into the case suffix, so cases appear as SQLite and
// PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, ::testing::Values("SQLite", "PostgreSQL"),
                         [](const ::testing::TestParamInfo<const char*>& p) { return std::string(p.param); });

}  // namespace
