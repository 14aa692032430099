// The version check against a loopback server of the test's own: the exact request that
// leaves the machine, each reply form, a refused connection and a server that stalls.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "online/versioncheck.h"
#include "settings/config.h"
#include "stats/statistics.h"

namespace {

// How the loopback server answers once it has read a request: Reply sends the given bytes and
// half-closes; Stall sends nothing and holds the connection until the server is destroyed; Flood
// sends the reply head, then up to 160 chunks of 64 KiB (about ten megabytes).
enum class Serve { Reply, Stall, Flood };

// Accepts one connection, records the request and answers it as told.
class LoopbackServer {
 public:
  LoopbackServer(Serve how, std::string reply) : how_(how), reply_(std::move(reply)) {
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int len = sizeof a;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    listen(listener_, 1);
    thread_ = std::thread([this] { serve(); });
  }
  // Setting stop_ ends a Stall wait or a Flood loop. Closing the listener makes a pending accept
  // fail, so serve() also returns when no client ever connected, and join() can finish.
  ~LoopbackServer() {
    stop_ = true;
    closesocket(listener_);
    if (client_ != INVALID_SOCKET) closesocket(client_);
    thread_.join();
  }
  int port() const { return port_; }
  const std::string& request() const { return request_; }
  // Returns everything after the first blank line of the request, or an empty string if the
  // headers never ended. For example, "POST ...\r\n\r\nhash=1" gives "hash=1".
  std::string body() const {
    const size_t end = request_.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : request_.substr(end + 4);
  }

 private:
  void serve() {
    // Only one client is accepted per server, which is why each test case builds a fresh server.
    client_ = accept(listener_, nullptr, nullptr);
    if (client_ == INVALID_SOCKET) return;
    // A 20-second receive timeout keeps readRequest from blocking forever on a client that never
    // finishes its request.
    DWORD t = 20000;
    setsockopt(client_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<char*>(&t), sizeof t);
    readRequest();
    // A stalled server never answers, so the client under test has to give up on its own timeout.
    if (how_ == Serve::Stall) {
      while (!stop_) Sleep(20);
      return;
    }
    std::string head = reply_;
    send(client_, head.data(), int(head.size()), 0);
    if (how_ == Serve::Flood) {
      // Ten megabytes that nobody should read to the end.
      std::string chunk(64 * 1024, 'a');
      for (int i = 0; i < 160 && !stop_; ++i)
        if (send(client_, chunk.data(), int(chunk.size()), 0) <= 0) break;
    }
    // Half-closing the sending side marks the end of the reply. The Flood reply has no
    // Content-Length and needs this.
    shutdown(client_, SD_SEND);
  }

  // Reads until the headers end and, if a "Content-Length: " header is present, until that many
  // body bytes follow the blank line. For example, a blank line ending at offset 100 with
  // Content-Length 12 needs 116 bytes in request_. A closed connection or failed recv stops early
  // with whatever has arrived.
  void readRequest() {
    char buf[4096];
    for (;;) {
      const size_t end = request_.find("\r\n\r\n");
      if (end != std::string::npos) {
        const char* cl = std::strstr(request_.c_str(), "Content-Length: ");
        const size_t want = cl ? size_t(std::atoi(cl + 16)) : 0;
        if (request_.size() >= end + 4 + want) return;
      }
      const int n = recv(client_, buf, sizeof buf, 0);
      if (n <= 0) return;
      request_.append(buf, size_t(n));
    }
  }

  Serve how_;
  std::string reply_;
  SOCKET listener_ = INVALID_SOCKET;
  SOCKET client_ = INVALID_SOCKET;
  int port_ = 0;
  // Written by the test thread in the destructor and polled by the serving thread.
  volatile bool stop_ = false;
  std::string request_;
  std::thread thread_;
};

// Builds a whole 200 reply whose Content-Length matches the body; ok("0.62") announces 4 bytes.
std::string ok(const std::string& body) {
  char head[128];
  std::snprintf(head, sizeof head, "HTTP/1.1 200 OK\r\nContent-Length: %u\r\nConnection: close\r\n\r\n",
                unsigned(body.size()));
  return head + body;
}

struct VersionCheck : ::testing::Test {
  HWND window = nullptr;

  // Each test starts with the check on, both optional sends off and statistics reset to fixed
  // values. This keeps expected body text such as "hash=1193046" (0x123456 in decimal) independent
  // of the machine's stored state.
  void SetUp() override {
    // A message-only window that receives the completion message run() waits for.
    window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    LocalConfig.check_version = 1;
    LocalConfig.send_hardware = 0;
    LocalConfig.send_statistics = 0;
    Statistics = UsageStatistics();
    Statistics.hash = 0x123456;
    std::strcpy(Statistics.gpu, "test gpu");
    std::strcpy(Statistics.opengl, "4.5 test");
  }
  // Clears the server override and deletes the statistics registry key, so no stored values carry
  // into the next test.
  void TearDown() override {
    DestroyWindow(window);
    _putenv("KP_UPDATE_SERVER=");
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Halvek\\The Korvex Pellory Screensaver\\Statistics");
  }

  // Points the check at the loopback server as host:port through the KP_UPDATE_SERVER environment
  // variable.
  void pointAt(int port) {
    char env[64];
    std::snprintf(env, sizeof env, "KP_UPDATE_SERVER=127.0.0.1:%d", port);
    _putenv(env);
  }

  // Runs one check to its end; the outcome posted, or None when none came in time.
  VersionOutcome run(DWORD timeout_ms = 30000) {
    // If the check refuses to start, None is returned at once, without waiting.
    if (!start_version_check(window)) return VersionOutcome::None;
    const DWORD start = GetTickCount();
    // Unsigned subtraction keeps the elapsed time right across a GetTickCount wrap.
    while (GetTickCount() - start < timeout_ms) {
      MSG m;
      while (PeekMessageA(&m, window, 0, 0, PM_REMOVE))
        if (m.message == kVersionCheckDone) return VersionOutcome(m.wParam);
      Sleep(10);
    }
    return VersionOutcome::None;
  }
};

// The hash is sent whenever either optional send is allowed, hardware fields only with
// send_hardware, and statistics fields only with send_statistics.
TEST_F(VersionCheck, SendsTheRequestWithOnlyWhatWasAllowed) {
  struct Case {
    bool hardware, statistics;
    bool has_hash, has_hw, has_stats;
  } cases[] = {
      {false, false, false, false, false},
      {false, true, true, false, true},
      {true, false, true, true, false},
  };
  for (const auto& c : cases) {
    LoopbackServer server(Serve::Reply, ok("0.62"));
    pointAt(server.port());
    LocalConfig.send_hardware = c.hardware;
    LocalConfig.send_statistics = c.statistics;
    // "0.62" is answered as the latest version.
    ASSERT_EQ(run(), VersionOutcome::Latest);
    const std::string& req = server.request();
    SCOPED_TRACE(req);
    // rfind at position 0 checks that the request starts with the POST line.
    EXPECT_EQ(req.rfind("POST /api.php HTTP/1.1\r\n", 0), 0u);
    for (const char* h : {"Accept-Charset: utf-8\r\n", "Content-Type: text/plain; charset=utf-8\r\n",
                          "Content-Transfer-Encoding: binary\r\n",
                          "User-Agent: The Korvex Pellory Screensaver\r\n", "Accept: text/plain\r\n"})
      EXPECT_NE(req.find(h), std::string::npos) << h;
    const std::string body = server.body();
    EXPECT_EQ(body.rfind("hash=1193046", 0) == 0, c.has_hash) << body;
    EXPECT_EQ(body.find("&hw[amd64]=2") != std::string::npos, c.has_hw) << body;
    EXPECT_EQ(body.find("&stats[fps]=") != std::string::npos, c.has_stats) << body;
    if (c.has_hw) {
      EXPECT_NE(body.find("&hw[gpu]=test gpu&hw[cores]="), std::string::npos);
      EXPECT_NE(body.find("&hw[screens]="), std::string::npos);
      EXPECT_NE(body.find("&monitor[0][nw]="), std::string::npos);
    }
  }
}

TEST_F(VersionCheck, NothingLeavesWithTheCheckSwitchedOff) {
  LoopbackServer server(Serve::Reply, ok("0.63 http://example.net/x"));
  pointAt(server.port());
  LocalConfig.check_version = 0;
  EXPECT_FALSE(start_version_check(window));
  // run() also fails to start the check, so it returns None at once; the server never sees a
  // request.
  EXPECT_EQ(run(500), VersionOutcome::None);
  EXPECT_EQ(server.request(), "");
}

// A version above 0.62 is Newer; any other non-empty 200 body is Latest; an empty body or a
// non-200 status is Failed. The address is kept only when it is a web address. A null address
// means the address is not compared.
TEST_F(VersionCheck, EveryReplyFormEndsInItsOutcome) {
  struct Case {
    const char* what;
    Serve how;
    std::string reply;
    VersionOutcome want;
    const char* address;
  } cases[] = {
      {"newer", Serve::Reply, ok("0.63 http://example.net/kp.zip\r\n"), VersionOutcome::Newer, "http://example.net/kp.zip"},
      {"newer, no address", Serve::Reply, ok("0.7"), VersionOutcome::Newer, ""},
      {"not a web address", Serve::Reply, ok("0.63 file:///C:/x.exe"), VersionOutcome::Newer, ""},
      {"latest", Serve::Reply, ok("0.62"), VersionOutcome::Latest, ""},
      {"garbage", Serve::Reply, ok("<html>hello</html>"), VersionOutcome::Latest, ""},
      {"empty", Serve::Reply, ok(""), VersionOutcome::Failed, ""},
      {"error status", Serve::Reply,
       "HTTP/1.1 500 Oops\r\nContent-Length: 4\r\nConnection: close\r\n\r\n0.99", VersionOutcome::Failed, ""},
      {"ten megabytes", Serve::Flood, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n0.64 http://example.net/", VersionOutcome::Newer, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LoopbackServer server(c.how, c.reply);
    pointAt(server.port());
    ASSERT_EQ(run(), c.want);
    VersionReport r;
    ASSERT_TRUE(version_check_report(&r));
    EXPECT_EQ(r.outcome, c.want);
    if (c.address) {
      EXPECT_STREQ(r.address, c.address);
    }
    if (c.how == Serve::Flood) {
      // In the flood, the address runs straight into megabytes of 'a'. This checks that the stored
      // address is cut short instead of growing with the reply.
      EXPECT_LT(std::strlen(r.address), size_t(1100));
    }
  }
}

// Both a refused connection and a silent server must end in Failed. The silent one must finish
// within 30 s, even though run() would wait 40.
TEST_F(VersionCheck, RefusedOrStalledServersFailInBoundedTime) {
  // A port nobody listens on: bind one, then close it.
  int port;
  {
    // Connecting and sending a request that ends in a blank line lets this throwaway server's
    // single accept and reply complete. When the block ends, the server is destroyed and the port
    // has no listener.
    LoopbackServer gone(Serve::Reply, ok(""));
    port = gone.port();
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(u_short(port));
    connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    send(s, "x\r\n\r\n", 5, 0);
    closesocket(s);
  }
  pointAt(port);
  EXPECT_EQ(run(), VersionOutcome::Failed);

  LoopbackServer stall(Serve::Stall, "");
  pointAt(stall.port());
  const DWORD start = GetTickCount();
  // The check has to time out by itself well inside the 40 s run() allows. The server's 20-second
  // receive timeout plays no part, since the request is read before stalling.
  EXPECT_EQ(run(40000), VersionOutcome::Failed);
  EXPECT_LT(GetTickCount() - start, 30000u);
}

// Counters survive a failed check and are cleared only after a successful one.
TEST_F(VersionCheck, SentStatisticsStartAgainOnlyAfterASuccess) {
  LocalConfig.send_statistics = 1;
  {
    LoopbackServer server(Serve::Reply, "HTTP/1.1 503 Busy\r\nContent-Length: 0\r\n\r\n");
    pointAt(server.port());
    Statistics.starts = 7;
    Statistics.run_time = 30;
    ASSERT_EQ(run(), VersionOutcome::Failed);
    // The report is collected with a null pointer after each run.
    version_check_report(nullptr);
    EXPECT_EQ(Statistics.starts, 7u);
    EXPECT_EQ(Statistics.run_time, 30);
  }
  {
    LoopbackServer server(Serve::Reply, ok("0.62"));
    pointAt(server.port());
    ASSERT_EQ(run(), VersionOutcome::Latest);
    // The successful check still sends starts=7, the value the failed check kept.
    EXPECT_NE(server.body().find("&stats[starts][run]=7&"), std::string::npos);
    version_check_report(nullptr);
    EXPECT_EQ(Statistics.starts, 0u);
    EXPECT_EQ(Statistics.run_time, 0);
  }
}

}  // namespace
