// The version check and hardware report on Windows: one worker thread that gathers what the
// user allowed, POSTs it with wininet to the product host (or the host the user set) and
// posts the outcome to the setup window. The worker owns no state the exit path frees, so a
// setup window closed mid-check neither waits for it nor pulls memory from under it.
#include "online/versioncheck.h"

#include <windows.h>
#include <GL/gl.h>
#include <powrprof.h>
#include <psapi.h>
#include <wininet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "display/monitors_win32.h"
#include "online/report.h"
#include "settings/config.h"
#include "stats/statistics.h"

namespace {

const char kAgent[] = "The Korvex Pellory Screensaver";
// The product host, as the setup window's address line shows it.
const char kProductHost[] = "www.korvexpellory.example";
constexpr uint16_t kProductPort = 80;
const char kGlobalKey[] = "Software\\Halvek\\The Korvex Pellory Screensaver\\Global";
const char kServerValue[] = "update server";
const char kServerVariable[] = "KP_UPDATE_SERVER";
// Reload, no cache write, resynchronise, no user interface, pragma no-cache.
constexpr DWORD kRequestFlags = 0x84000B00;
// Each network step gives up after this long; the whole reply must arrive within the second;
// the third bounds the whole exchange, for a network layer that ignores the first two.
constexpr DWORD kStepTimeoutMs = 10000;
constexpr DWORD kReplyDeadlineMs = 15000;
constexpr DWORD kExchangeDeadlineMs = 20000;

// What the UI thread hands the worker; nothing in it is shared once the worker runs.
struct Job {
  HWND window;
  bool send_hardware;
  bool send_statistics;
  UsageStatistics stats;
  std::string host;
  uint16_t port;
};

struct Shared {
  CRITICAL_SECTION lock;
  bool running = false;
  bool have_report = false;
  VersionReport report = {};
  // Statistics that reached the server, to be started again on the UI thread.
  bool reset_pending = false;
  UsageStatistics sent;
};

// Never destroyed: the worker may still run while the process exits.
Shared& shared() {
  static Shared* s = [] {
    Shared* p = new Shared();
    InitializeCriticalSection(&p->lock);
    return p;
  }();
  return *s;
}

std::string configuredServer() {
  if (const char* env = std::getenv(kServerVariable)) return env;
  char text[300] = {};
  DWORD size = sizeof text - 1;
  DWORD type = 0;
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kGlobalKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return std::string();
  const LONG r = RegQueryValueExA(key, kServerValue, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  if (r != ERROR_SUCCESS || type != REG_SZ) return std::string();
  text[size < sizeof text ? size : sizeof text - 1] = 0;
  return text;
}

void chooseEndpoint(Job& job) {
  job.host = kProductHost;
  job.port = kProductPort;
  const std::string server = configuredServer();
  // A malformed setting falls back to the product host rather than to nowhere.
  if (!server.empty()) online::parseEndpoint(server.c_str(), &job.host, &job.port);
}

// The driver's strings from a throw-away context on a hidden window of the worker's own.
void readGlStrings(UsageStatistics& s) {
  HWND w = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  if (!w) return;
  HDC dc = GetDC(w);
  PIXELFORMATDESCRIPTOR pfd = {};
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 32;
  pfd.cAccumBits = 32;
  const int format = dc ? ChoosePixelFormat(dc, &pfd) : 0;
  if (format && SetPixelFormat(dc, format, &pfd)) {
    if (HGLRC rc = wglCreateContext(dc)) {
      if (wglMakeCurrent(dc, rc)) {
        const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        std::snprintf(s.gpu, sizeof s.gpu, "%s", renderer ? renderer : "");
        std::snprintf(s.opengl, sizeof s.opengl, "%s", version ? version : "");
        wglMakeCurrent(nullptr, nullptr);
      }
      wglDeleteContext(rc);
    }
  }
  if (dc) ReleaseDC(w, dc);
  DestroyWindow(w);
}

struct ProcessorPowerInfo {
  ULONG Number, MaxMhz, CurrentMhz, MhzLimit, MaxIdleState, CurrentIdleState;
};

online::HardwareFacts gatherHardware() {
  online::HardwareFacts hw;
  if (HMODULE ntdll = GetModuleHandleA("ntdll")) {
    using Fn = void(WINAPI*)(DWORD*, DWORD*, DWORD*);
    if (auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetNtVersionNumbers")))) {
      DWORD major = 0, minor = 0, build = 0;
      fn(&major, &minor, &build);
      hw.has_winver = true;
      hw.major = major;
      hw.minor = minor;
      hw.build = build & 0x0FFFFFFF;
    }
  }
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  hw.cores = si.dwNumberOfProcessors;
  hw.sse3 = IsProcessorFeaturePresent(PF_SSE3_INSTRUCTIONS_AVAILABLE) != 0;
  hw.cmpxchg16b = IsProcessorFeaturePresent(PF_COMPARE_EXCHANGE128) != 0;
  std::vector<unsigned char> power(1536);
  if (CallNtPowerInformation(ProcessorInformation, nullptr, 0, power.data(), ULONG(power.size())) == 0) {
    ProcessorPowerInfo first;
    std::memcpy(&first, power.data(), sizeof first);
    hw.has_mhz = true;
    hw.mhz = first.MaxMhz;
  }
  if (HMODULE psapi = LoadLibraryA("psapi")) {
    using Fn = BOOL(WINAPI*)(PERFORMANCE_INFORMATION*, DWORD);
    if (auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(psapi, "GetPerformanceInfo")))) {
      PERFORMANCE_INFORMATION pi = {};
      pi.cb = sizeof pi;
      if (fn(&pi, sizeof pi)) {
        const uint64_t total = pi.PhysicalTotal;
        const uint64_t limit = pi.CommitLimit > total ? pi.CommitLimit : total;
        hw.has_memory = true;
        hw.ram_mib = (total * pi.PageSize) >> 20;
        hw.swap_mib = ((limit - total) * pi.PageSize) >> 20;
      }
    }
  }
  return hw;
}

std::vector<DisplayRecord> gatherOutputs() {
  std::vector<DisplayRecord> outputs;
  DisplayRecord r;
  // fillDisplayRecord stops at the first index without an adapter; 256 is a safety bound.
  for (int i = 0; i < 256; ++i) {
    r = DisplayRecord();
    if (!fillDisplayRecord(i, &r)) break;
    outputs.push_back(r);
  }
  return outputs;
}

std::string buildBody(Job& job) {
  if (!job.send_hardware && !job.send_statistics) return std::string();
  online::HardwareFacts hw;
  std::vector<DisplayRecord> outputs;
  if (job.send_hardware) {
    if (job.stats.opengl[0] == 0) readGlStrings(job.stats);
    hw = gatherHardware();
    outputs = gatherOutputs();
  }
  online::ReportInput in;
  in.send_hardware = job.send_hardware;
  in.send_statistics = job.send_statistics;
  in.stats = &job.stats;
  in.hardware = &hw;
  in.outputs = outputs.data();
  in.output_count = int(outputs.size());
  return online::buildReportBody(in);
}

void setTimeouts(HINTERNET h) {
  DWORD t = kStepTimeoutMs;
  InternetSetOptionA(h, INTERNET_OPTION_CONNECT_TIMEOUT, &t, sizeof t);
  InternetSetOptionA(h, INTERNET_OPTION_SEND_TIMEOUT, &t, sizeof t);
  InternetSetOptionA(h, INTERNET_OPTION_RECEIVE_TIMEOUT, &t, sizeof t);
}

// Reads at most the reply limit, and gives up on a server that trickles past the deadline.
bool readReply(HINTERNET request, std::string* reply) {
  char buffer[online::kReplyLimit];
  DWORD have = 0;
  const DWORD started = GetTickCount();
  while (have < sizeof buffer && GetTickCount() - started < kReplyDeadlineMs) {
    DWORD got = 0;
    if (!InternetReadFile(request, buffer + have, DWORD(sizeof buffer - have), &got)) return false;
    if (got == 0) break;
    have += got;
  }
  reply->assign(buffer, have);
  return have > 0;
}

// One exchange, run on a thread of its own so the worker can give up on it: the worker and
// the exchange each hold a reference, and the last one to let go frees it.
struct Exchange {
  volatile LONG refs = 2;
  CRITICAL_SECTION lock;
  HINTERNET net = nullptr;
  bool abandoned = false;
  std::string host;
  uint16_t port = 0;
  std::string body;
  std::string reply;
  bool ok = false;

  Exchange() { InitializeCriticalSection(&lock); }
  ~Exchange() { DeleteCriticalSection(&lock); }
  void release() {
    if (InterlockedDecrement(&refs) == 0) delete this;
  }
};

// False for any network failure or a status that is not success.
bool talk(Exchange& x) {
  bool ok = false;
  HINTERNET net = InternetOpenA(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  EnterCriticalSection(&x.lock);
  x.net = x.abandoned ? nullptr : net;
  LeaveCriticalSection(&x.lock);
  if (!x.net) {
    if (net) InternetCloseHandle(net);
    return false;
  }
  HINTERNET connection = nullptr;
  HINTERNET request = nullptr;
  setTimeouts(net);
  connection = InternetConnectA(net, x.host.c_str(), x.port, nullptr, nullptr,
                                INTERNET_SERVICE_HTTP, 0, 0);
  if (connection) {
    const char* accept[] = {"text/plain", nullptr};
    request = HttpOpenRequestA(connection, "POST", "api.php", nullptr, nullptr, accept,
                               kRequestFlags, 0);
  }
  if (request) {
    static const char* const kHeaders[] = {"Accept-Charset: utf-8\r\n",
                                           "Content-Type: text/plain; charset=utf-8\r\n",
                                           "Content-Transfer-Encoding: binary\r\n"};
    for (const char* h : kHeaders) HttpAddRequestHeadersA(request, h, DWORD(-1), HTTP_ADDREQ_FLAG_ADD);
    void* data = x.body.empty() ? nullptr : const_cast<char*>(x.body.data());
    if (HttpSendRequestA(request, nullptr, 0, data, DWORD(x.body.size()))) {
      DWORD status = 0, size = sizeof status;
      HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr);
      // An error page is a failed check, not a reply that says "no newer version".
      ok = status >= 200 && status < 300 && readReply(request, &x.reply);
    }
  }
  if (request) InternetCloseHandle(request);
  if (connection) InternetCloseHandle(connection);
  EnterCriticalSection(&x.lock);
  // An abandoned exchange had its root handle closed by the worker already.
  if (!x.abandoned) InternetCloseHandle(net);
  x.net = nullptr;
  LeaveCriticalSection(&x.lock);
  return ok;
}

DWORD WINAPI exchangeThread(void* arg) {
  Exchange* x = static_cast<Exchange*>(arg);
  x->ok = talk(*x);
  x->release();
  return 0;
}

bool exchange(const Job& job, const std::string& body, std::string* reply) {
  Exchange* x = new Exchange();
  x->host = job.host;
  x->port = job.port;
  x->body = body;
  HANDLE thread = CreateThread(nullptr, 0, exchangeThread, x, 0, nullptr);
  if (!thread) {
    x->refs = 1;
    x->release();
    return false;
  }
  bool ok = false;
  if (WaitForSingleObject(thread, kExchangeDeadlineMs) == WAIT_OBJECT_0) {
    ok = x->ok;
    if (ok) *reply = x->reply;
  } else {
    // Closing the root handle makes a blocked call return; the thread then lets go of x.
    EnterCriticalSection(&x->lock);
    x->abandoned = true;
    if (x->net) InternetCloseHandle(x->net);
    LeaveCriticalSection(&x->lock);
  }
  CloseHandle(thread);
  x->release();
  return ok;
}

void finish(const Job& job, const VersionReport& report, bool sent_statistics) {
  Shared& s = shared();
  EnterCriticalSection(&s.lock);
  s.report = report;
  s.have_report = true;
  s.sent = job.stats;
  s.reset_pending = sent_statistics;
  s.running = false;
  LeaveCriticalSection(&s.lock);
  if (report.outcome == VersionOutcome::Failed) MessageBeep(MB_ICONHAND);
  if (report.outcome == VersionOutcome::Newer) MessageBeep(MB_ICONASTERISK);
  PostMessageA(job.window, kVersionCheckDone, WPARAM(report.outcome), 0);
}

DWORD WINAPI worker(void* arg) {
  Job* job = static_cast<Job*>(arg);
  const std::string body = buildBody(*job);
  std::string reply;
  VersionReport report = {};
  report.outcome = VersionOutcome::Failed;
  bool sent_statistics = false;
  if (exchange(*job, body, &reply)) {
    const online::Reply r = online::parseReply(reply.data(), reply.size());
    report.outcome = r.newer ? VersionOutcome::Newer : VersionOutcome::Latest;
    report.version = r.version;
    std::snprintf(report.address, sizeof report.address, "%s", r.address.c_str());
    sent_statistics = job->send_statistics;
  }
  finish(*job, report, sent_statistics);
  delete job;
  return 0;
}

}  // namespace

bool start_version_check(void* window) {
  // Nothing leaves the machine unless the user allows the check.
  if (!LocalConfig.check_version) return false;
  Shared& s = shared();
  EnterCriticalSection(&s.lock);
  const bool busy = s.running;
  if (!busy) s.running = true;
  LeaveCriticalSection(&s.lock);
  if (busy) return false;

  Job* job = new Job();
  job->window = static_cast<HWND>(window);
  job->send_hardware = LocalConfig.send_hardware != 0;
  job->send_statistics = LocalConfig.send_statistics != 0;
  job->stats = Statistics;
  chooseEndpoint(*job);
  HANDLE thread = CreateThread(nullptr, 0, worker, job, 0, nullptr);
  if (!thread) {
    delete job;
    EnterCriticalSection(&s.lock);
    s.running = false;
    LeaveCriticalSection(&s.lock);
    return false;
  }
  CloseHandle(thread);
  return true;
}

bool version_check_report(VersionReport* out) {
  Shared& s = shared();
  EnterCriticalSection(&s.lock);
  const bool have = s.have_report;
  if (have && out) *out = s.report;
  const bool reset = s.reset_pending;
  const UsageStatistics sent = s.sent;
  s.reset_pending = false;
  LeaveCriticalSection(&s.lock);
  // The driver's strings the worker read, and the sent totals starting again, are applied
  // here, on the thread that owns the statistics.
  if (have && Statistics.opengl[0] == 0) {
    std::memcpy(Statistics.gpu, sent.gpu, sizeof Statistics.gpu);
    std::memcpy(Statistics.opengl, sent.opengl, sizeof Statistics.opengl);
  }
  if (reset) registryStatistics()->resetSent(Statistics, sent);
  return have;
}
