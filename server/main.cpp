// kp-server: the web endpoint the version check and the hardware report talk to, with the
// maker's dashboard, and the commands that publish releases.
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "online/report.h"
#include "server/service.h"

namespace {

// Printed to stdout for help. For an unknown command or a wrong argument count it goes to stderr
// with exit status 2.
const char kUsage[] =
    "usage: kp-server [serve]             run the service\n"
    "       kp-server publish VERSION URL publish a release (VERSION like 0.63; URL http(s)://)\n"
    "       kp-server releases            list the published releases\n"
    "       kp-server purge               delete what is older than the retention now\n"
    "       kp-server counts              reports, monitors and bare checks stored\n"
    "configuration (environment): KP_SERVER_HOST (127.0.0.1), KP_SERVER_PORT (8080; 0 = any\n"
    "free port), KP_SERVER_DATABASE (kp-server.sqlite, or a postgresql:// URL),\n"
    "KP_SERVER_TOKEN (dashboard token, at least 16 characters; empty = no dashboard),\n"
    "KP_SERVER_RETENTION_DAYS (365), KP_SERVER_THREADS (8)\n";
// Read once in serve. When the file is absent, the dashboard's script route answers 404.
const char kChartJs[] = "/usr/share/javascript/chart.js/chart.min.js";

int64_t nowSeconds() { return int64_t(std::time(nullptr)); }

// An Authorization header starting with "Bearer " wins. Otherwise the token query parameter is
// used, and that is empty when absent.
std::string bearer(const httplib::Request& req) {
  const std::string auth = req.get_header_value("Authorization");
  if (auth.compare(0, 7, "Bearer ") == 0) return auth.substr(7);
  return req.get_param_value("token");
}

void send(httplib::Response& res, const server::Answer& a) {
  res.status = a.status;
  res.set_content(a.body, a.type.c_str());
}

std::string readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The library listens with a backlog of 5: a burst of new connections beyond that waits a
// second for the client's SYN to be sent again. Listening again on the same socket only
// lengthens the queue, so find the library's socket by its port and do that.
void lengthenBacklog(int port) {
  // Descriptors 0 to 2 are the standard streams, so the search starts at 3 and stops before 1024.
  for (int fd = 3; fd < 1024; ++fd) {
    int listening = 0;
    socklen_t n = sizeof listening;
    // SO_ACCEPTCONN tells listening sockets apart from client connections and other open files.
    if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &n) != 0 || !listening) continue;
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) continue;
    // The port sits in a different structure for IPv4 and IPv6. Other families yield -1, which
    // never matches a port.
    const int p = a.ss_family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port)
                : a.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&a)->sin6_port) : -1;
    if (p == port) ::listen(fd, SOMAXCONN);
  }
}

// Ends the service on SIGINT or SIGTERM, from a thread of its own rather than a handler.
void stopOnSignal(httplib::Server& http, std::atomic<bool>& stopping, std::condition_variable& wake) {
  // sigwait can take these signals only because main blocked them before any other thread started.
  // They then stay pending until this thread takes them.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  int sig = 0;
  sigwait(&set, &sig);
  // Setting stopping and notifying ends the retention thread's hourly wait. http.stop makes
  // listen_after_bind in serve return.
  stopping = true;
  wake.notify_all();
  http.stop();
}

int serve(server::Store& store, const server::Config& config) {
  // The service reads the time through nowSeconds, so its day numbers come from the system clock.
  server::Service service(store, config, nowSeconds);
  const std::string chart_js = readFile(kChartJs);
  if (chart_js.empty()) std::fprintf(stderr, "kp-server: %s is missing: the dashboard cannot draw\n", kChartJs);

  httplib::Server http;
  const int threads = config.threads;
  // The pool gets config.threads workers, the same count main passed to Store::open for serve.
  http.new_task_queue = [threads] { return new httplib::ThreadPool(size_t(threads)); };
  http.set_payload_max_length(server::kMaxBodyBytes);
  // Ten-second read and write timeouts keep slow clients from holding a worker indefinitely.
  http.set_read_timeout(10, 0);
  http.set_write_timeout(10, 0);
  http.set_default_headers({{"X-Content-Type-Options", "nosniff"}, {"Cache-Control", "no-store"}});
  // No address, no query (the token travels there): method, path, status and size only.
  http.set_logger([](const httplib::Request& req, const httplib::Response& res) {
    // req.path leaves out the query string, so a token sent as ?token= is not logged.
    std::fprintf(stderr, "%s %s %d %zu\n", req.method.c_str(), req.path.c_str(), res.status, req.body.size());
  });

  http.Post("/api.php", [&](const httplib::Request& req, httplib::Response& res) {
    send(res, service.report(req.body));
  });
  http.Get("/api.php", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Allow", "POST");
    send(res, server::Answer{405, "text/plain; charset=utf-8", "POST the report here\n"});
  });
  http.Get("/dashboard", [&](const httplib::Request& req, httplib::Response& res) {
    // The page may run scripts only from this origin or inline, and may fetch data only from this
    // origin. chart.js is served from the same origin.
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; script-src 'self' 'unsafe-inline'; style-src 'unsafe-inline'; "
                   "connect-src 'self'; img-src 'self'");
    res.set_header("Referrer-Policy", "no-referrer");
    send(res, service.dashboardPage(bearer(req)));
  });
  http.Get("/dashboard/data", [&](const httplib::Request& req, httplib::Response& res) {
    const std::string days = req.get_param_value("days");
    // days defaults to 30 when absent. atoi gives 0 for text that is not a number, and
    // dashboardData raises that to 1.
    send(res, service.dashboardData(bearer(req), days.empty() ? 30 : std::atoi(days.c_str())));
  });
  http.Get("/dashboard/chart.js", [&](const httplib::Request&, httplib::Response& res) {
    // send returns void, so returning its call ends this void handler early.
    if (chart_js.empty()) return send(res, server::Answer{404, "text/plain; charset=utf-8", "chart.js missing\n"});
    res.set_content(chart_js, "text/javascript");
  });
  http.Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("The Korvex Pellory update service\n", "text/plain; charset=utf-8");
  });

  int port = config.port;
  // With port 0 the system picks a free port and bind_to_any_port returns it, or a negative number
  // on failure. A failed fixed bind is mapped to -1, so one check covers both cases.
  if (port == 0) port = http.bind_to_any_port(config.host.c_str());
  else if (!http.bind_to_port(config.host.c_str(), port)) port = -1;
  if (port < 0) {
    std::fprintf(stderr, "kp-server: cannot listen on %s:%d\n", config.host.c_str(), config.port);
    return 1;
  }

  // This must follow binding, because the library's socket has to exist and already be listening
  // to be found.
  lengthenBacklog(port);

  std::atomic<bool> stopping{false};
  std::mutex sleep_lock;
  std::condition_variable wake;
  // The thread is detached rather than joined. If listening ends without a signal, the thread is
  // still blocked in sigwait.
  std::thread signals(stopOnSignal, std::ref(http), std::ref(stopping), std::ref(wake));
  signals.detach();
  // Old reports go at start and then every hour.
  std::thread retention([&] {
    // wait_for releases the lock while sleeping and checks stopping first. A stop set before the
    // wait began therefore still ends it at once.
    std::unique_lock<std::mutex> hold(sleep_lock);
    while (!stopping) {
      // purge returns -1 on a store error, and Service::purge has already logged the message.
      const int64_t removed = service.purge();
      if (removed > 0) std::fprintf(stderr, "kp-server: removed %lld reports past the retention\n", (long long)removed);
      wake.wait_for(hold, std::chrono::hours(1), [&] { return stopping.load(); });
    }
  });

  std::printf("kp-server: listening on http://%s:%d (%s store)\n", config.host.c_str(), port,
              store.dialect() == server::Dialect::Sqlite ? "SQLite" : "PostgreSQL");
  std::fflush(stdout);
  // Blocks until the signal thread calls http.stop or the listener fails.
  const bool ok = http.listen_after_bind();
  // Also set here, so the retention thread ends when listening fails without any signal.
  stopping = true;
  wake.notify_all();
  retention.join();
  return ok ? 0 : 1;
}

int publish(server::Store& store, const std::string& version, const std::string& url) {
  // v receives the version in hundredths, so 0.63 becomes 63.
  int64_t v;
  if (!server::parseVersion(version, &v)) {
    std::fprintf(stderr, "kp-server: %s is not a version like 0.63 (at most two decimals, up to 9999.99)\n", version.c_str());
    return 2;
  }
  // The program opens only web addresses and reads a reply of at most 1023 bytes.
  if (!online::isWebAddress(url) || url.size() > 1000) {
    std::fprintf(stderr, "kp-server: %s is not an http:// or https:// address of at most 1000 bytes\n", url.c_str());
    return 2;
  }
  std::string error;
  if (!store.publish(v, url, nowSeconds(), &error)) {
    std::fprintf(stderr, "kp-server: %s\n", error.c_str());
    return 1;
  }
  std::printf("published %s %s\n", server::formatVersion(v).c_str(), url.c_str());
  return 0;
}

int listReleases(server::Store& store) {
  std::vector<server::Release> all;
  std::string error;
  if (!store.releases(&all, &error)) {
    std::fprintf(stderr, "kp-server: %s\n", error.c_str());
    return 1;
  }
  if (all.empty()) std::printf("no release published\n");
  // The list's last entry is labelled as the release the service answers with.
  for (const server::Release& r : all) {
    const time_t t = time_t(r.published);
    struct tm tm;
    gmtime_r(&t, &tm);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M UTC", &tm);
    std::printf("%-8s %s  %s%s\n", server::formatVersion(r.version).c_str(), when, r.url.c_str(),
                &r == &all.back() ? "  (answered)" : "");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // With no argument the command is serve.
  const std::string command = argc > 1 ? argv[1] : "serve";
  if (command == "-h" || command == "--help" || command == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // publish needs VERSION and URL, which makes four arguments counting the program name; every
  // other command takes none. An argc of 1 passes the check, since it means serve.
  const int want = command == "publish" ? 4 : 2;
  if ((argc > 1 && argc != want) ||
      (command != "serve" && command != "publish" && command != "releases" && command != "purge" && command != "counts")) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  server::Config config;
  std::string error;
  if (!server::readConfig([](const char* name) { return std::getenv(name); }, &config, &error)) {
    std::fprintf(stderr, "kp-server: %s\n", error.c_str());
    return 2;
  }
  if (command == "serve") {
    // Every thread started from here on leaves these signals to the one that waits for them.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // Threads inherit this mask, so it is set before the store or the server starts any thread.
    // Only stopOnSignal's sigwait then receives SIGINT and SIGTERM.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // A write to a client that has already closed then fails with an error instead of ending the
    // process.
    signal(SIGPIPE, SIG_IGN);
  }
  // serve opens one connection per worker thread; the one-shot commands need only one.
  std::unique_ptr<server::Store> store =
      server::Store::open(config.database, command == "serve" ? config.threads : 1, &error);
  if (!store) {
    std::fprintf(stderr, "kp-server: cannot open the store %s: %s\n",
                 server::isPostgresUrl(config.database) ? "(PostgreSQL)" : config.database.c_str(), error.c_str());
    return 1;
  }
  if (command == "serve") return serve(*store, config);
  if (command == "publish") return publish(*store, argv[2], argv[3]);
  if (command == "releases") return listReleases(*store);
  if (command == "purge") {
    server::Service service(*store, config, nowSeconds);
    const int64_t removed = service.purge();
    // -1 means the store failed; Service::purge has already printed why.
    if (removed < 0) return 1;
    std::printf("removed %lld reports older than %d days\n", (long long)removed, config.retention_days);
    return 0;
  }
  // Only counts remains here, since the command name was checked against the list above.
  server::StoreCounts c;
  if (!store->counts(&c, &error)) {
    std::fprintf(stderr, "kp-server: %s\n", error.c_str());
    return 1;
  }
  std::printf("reports=%lld monitors=%lld checks=%lld\n", (long long)c.reports, (long long)c.monitors, (long long)c.checks);
  return 0;
}
