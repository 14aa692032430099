// Load on kp-server over loopback: SENDERS threads send REQUESTS reports in all, each on a
// connection of its own as the program makes it, and the answers' times are measured.
//   bench_server_load PORT BODIES_FILE [REQUESTS] [SENDERS]
// Prints the figures and, for the no-loss check, how many reports and monitors the store
// must now hold. Bounded: a fixed number of requests, each given up after 10 s.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

int monitorsIn(const std::string& body) {
  std::set<std::string> seen;
  for (size_t at = body.find("monitor["); at != std::string::npos; at = body.find("monitor[", at + 8))
    seen.insert(body.substr(at, body.find(']', at) - at));
  return int(seen.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_server_load PORT BODIES_FILE [REQUESTS] [SENDERS]\n");
    return 2;
  }
  const int port = std::atoi(argv[1]);
  const long requests = argc > 3 ? std::atol(argv[3]) : 20000;
  const int senders = argc > 4 ? std::atoi(argv[4]) : 32;
  std::vector<std::string> bodies;
  std::ifstream in(argv[2]);
  for (std::string line; std::getline(in, line);) bodies.push_back(line);
  if (bodies.empty() || port <= 0 || requests < 1 || senders < 1 || senders > 1024) {
    std::fprintf(stderr, "bench_server_load: no bodies or a bad number\n");
    return 2;
  }

  std::atomic<long> next{0};
  std::mutex lock;
  std::vector<double> times;
  times.reserve(size_t(requests));
  long ok = 0, failed = 0, expected_monitors = 0;
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (int t = 0; t < senders; ++t) {
    threads.emplace_back([&] {
      std::vector<double> mine;
      long my_ok = 0, my_failed = 0, my_monitors = 0;
      for (long i = next++; i < requests; i = next++) {
        const std::string& body = bodies[size_t(i) % bodies.size()];
        httplib::Client client("127.0.0.1", port);
        client.set_connection_timeout(10, 0);
        client.set_read_timeout(10, 0);
        client.set_keep_alive(false);
        const auto t0 = std::chrono::steady_clock::now();
        auto res = client.Post("/api.php", body, "text/plain; charset=utf-8");
        const auto t1 = std::chrono::steady_clock::now();
        mine.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        if (res && res->status == 200 && !res->body.empty()) {
          ++my_ok;
          my_monitors += monitorsIn(body);
        } else {
          ++my_failed;
        }
      }
      std::lock_guard<std::mutex> hold(lock);
      times.insert(times.end(), mine.begin(), mine.end());
      ok += my_ok;
      failed += my_failed;
      expected_monitors += my_monitors;
    });
  }
  for (auto& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::sort(times.begin(), times.end());
  auto at = [&](double q) { return times[std::min(times.size() - 1, size_t(q * double(times.size())))]; };
  std::printf("requests=%ld senders=%d ok=%ld failed=%ld seconds=%.2f per_second=%.0f "
              "p50_ms=%.2f p99_ms=%.2f max_ms=%.2f expect_reports=%ld expect_monitors=%ld\n",
              requests, senders, ok, failed, seconds, double(requests) / seconds, at(0.5), at(0.99),
              times.back(), ok, expected_monitors);
  return failed == 0 ? 0 : 1;
}
