// The body reader against everything the program sends and what it never sends, the
// version text, and the configuration.
#include <gtest/gtest.h>

#include <map>

#include "server/body.h"
#include "server/service.h"
#include "tests/unit/server/report_bodies.h"

namespace {

using online::WireId;
using server::parseBody;
using server::Report;

// Replaces only the first occurrence and records a test failure when the text is absent. Without
// that failure, a case whose edit did nothing would still be checked against the original valid
// body.
std::string replaced(std::string s, const std::string& from, const std::string& to) {
  const size_t at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

// Replaces every occurrence, and an absent text is not a failure. Each search resumes after the
// inserted text, so a replacement that contains the pattern is not rewritten again.
std::string replacedAll(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
  return s;
}

// Builds bodies with the program's own builder for a range of machines. Each must parse with
// status 200 into a Full report whose parts, values and monitor list match the inputs.
TEST(ParseBody, ReadsEveryFormTheProgramSends) {
  struct Case {
    const char* what;
    kptest::Machine m;
    bool hardware, statistics;
  };
  std::vector<Case> cases;
  cases.push_back({"both parts", kptest::Machine(), true, true});
  cases.push_back({"hardware only", kptest::Machine(), true, false});
  cases.push_back({"statistics only", kptest::Machine(), false, true});
  {
    // No optional facts, no monitor on the desktop.
    kptest::Machine m;
    // Resetting to default-constructed facts drops everything the Machine constructor set. The
    // presence checks below then follow whatever has_ flags the default leaves.
    m.hw = online::HardwareFacts();
    m.outputs.clear();
    // Both driver texts become empty, so empty texts must also parse.
    m.stats.gpu[0] = m.stats.opengl[0] = 0;
    cases.push_back({"bare machine", m, true, true});
  }
  {
    // Three outputs, the middle one off the desktop: indices 0 and 2, texts needing escapes.
    kptest::Machine m;
    // State 0 has neither of the two low flag bits tested below, so this output is not sent. The
    // monitors reach the wire with indices 0 and 2, not 0 and 1.
    m.outputs.push_back(kptest::monitor(0, 1280, 1024, 0, 0, L"off"));
    // The name mixes non-ASCII letters with &, =, +, %, # and CR LF, and the maker is non-ASCII as
    // well. The body must escape all of these so the pairs stay separable.
    m.outputs.push_back(kptest::monitor(kDisplayMultiDriver, 3840, 2160, 0, 0, L"Z\u00e1\u0159\u00ed & Co=1+%#\r\n", L"\u00c5B"));
    std::strcpy(m.stats.gpu, "GPU&hw[cores]=64");
    cases.push_back({"gaps and escapes", m, true, true});
  }
  {
    // The longest texts the program sends: every unit three bytes in UTF-8.
    kptest::Machine m;
    // Fills the whole gpu buffer with no terminator, so the expected text later is bounded by
    // strnlen at 255 bytes.
    std::memset(m.stats.gpu, 'g', sizeof m.stats.gpu);
    std::memset(m.stats.opengl, '#', sizeof m.stats.opengl - 1);
    DisplayRecord& r = m.outputs[0];
    // Each wide text is filled to its full length with a unit that takes three bytes in UTF-8. The
    // encoded text is therefore three times the unit count, which is the longest the body carries.
    for (auto* text : {r.monitor_name, r.monitor_serial}) std::wmemset(text, L'\u20ac', edid::kTextChars);
    std::wmemset(r.device_string, L'\u20ac', 128);
    std::wmemset(r.monitor_string, L'\u20ac', 128);
    std::wmemset(r.manufacturer, L'\u20ac', 4);
    // The send still succeeds here, while the refusal case shows that cx=-1000001 is refused.
    // Together they put -1000000 at the accepted edge.
    r.monitor_rect = {-1000000, -1000000, 0, 0};
    m.hw.cores = 65535;
    m.stats.starts = 0xFFFFFFFF;
    m.stats.run_time = 1e12;
    cases.push_back({"longest texts and extreme numbers", m, true, true});
  }
  {
    // Driver strings are the driver's bytes: a legacy code page's byte, or a character cut
    // by the statistics' 255-byte bound, still makes a report the service takes.
    kptest::Machine m;
    std::strcpy(m.stats.gpu, "Radeon\x99 Pro \xff\xfe");
    std::memset(m.stats.opengl, 'x', 254);
    // Positions 253 and 254 hold the first two bytes of a three-byte UTF-8 sequence, so the
    // character is cut where the bytes end.
    std::memcpy(m.stats.opengl + 253, "\xe2\x82", 2);
    cases.push_back({"driver bytes that are not UTF-8", m, true, false});
  }
  {
    // A surrogate pair on Windows (one astral character); elsewhere one UTF-32 unit.
    kptest::Machine m;
    std::wstring name;
    // The width of wchar_t decides the form. With two-byte units the character needs a surrogate
    // pair, and with four-byte units it is the single code point.
    if (sizeof(wchar_t) == 2) name = {wchar_t(0xD83D), wchar_t(0xDDA5)};
    else name = {wchar_t(0x1F5A5)};
    std::wcsncpy(m.outputs[0].monitor_name, name.c_str(), edid::kTextChars - 1);
    cases.push_back({"astral character", m, true, false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string body = c.m.body(c.hardware, c.statistics);
    const server::ParseResult p = parseBody(body);
    // On failure, prints the parser's error and the whole body so the failing case can be read
    // directly.
    ASSERT_EQ(p.status, 200) << p.error << "\n" << body;
    const Report& r = p.report;
    EXPECT_EQ(r.kind, Report::Kind::Full);
    EXPECT_EQ(r.hardware, c.hardware);
    EXPECT_EQ(r.statistics, c.statistics);
    // The hash goes out whatever parts are sent, so every case checks it.
    EXPECT_EQ(r[WireId::Hash].number, int64_t(c.m.stats.hash));
    if (c.statistics) {
      EXPECT_DOUBLE_EQ(r[WireId::Fps].real, c.m.stats.fps);
      EXPECT_EQ(r[WireId::StartsRun].number, int64_t(c.m.stats.starts));
    }
    // Without the hardware part no monitor values arrive, and the remaining checks do not apply.
    if (!c.hardware) {
      EXPECT_TRUE(r.monitors.empty());
      continue;
    }
    // The expected text is the program's own conversion of at most 255 bytes. Bytes that are not
    // UTF-8 must therefore arrive exactly as toUtf8 turns them.
    EXPECT_EQ(r[WireId::Gpu].text, online::toUtf8(c.m.stats.gpu, strnlen(c.m.stats.gpu, 255)));
    EXPECT_EQ(r[WireId::Version].number, 62);
    // Presence of the optional fields follows the has_ flags: a field whose flag is false must be
    // absent, not zero.
    EXPECT_EQ(r[WireId::WinVer].present, c.m.hw.has_winver);
    EXPECT_EQ(r[WireId::Ram].present, c.m.hw.has_memory);
    size_t m = 0;
    for (size_t i = 0; i < c.m.outputs.size(); ++i) {
      const DisplayRecord& d = c.m.outputs[i];
      // Outputs with neither low state bit are not sent. m counts the outputs that are, and each
      // parsed monitor must carry its position in outputs, so any gaps stay visible.
      if (!(d.state_flags & 3)) continue;
      ASSERT_LT(m, r.monitors.size());
      const server::MonitorValues& got = r.monitors[m++];
      EXPECT_EQ(got.index, int(i));
      EXPECT_EQ(got.values[server::wireIndex(WireId::MonName)].text, online::wideToUtf8(d.monitor_name, edid::kTextChars));
      EXPECT_EQ(got.values[server::wireIndex(WireId::MonManufacturer)].text, online::wideToUtf8(d.manufacturer, 4));
      EXPECT_EQ(got.values[server::wireIndex(WireId::MonCx)].number, d.monitor_rect.left);
      EXPECT_EQ(got.values[server::wireIndex(WireId::MonCw)].number, d.width_px);
    }
    // The parser may hold no extra monitors, and the screens field must equal the number sent.
    EXPECT_EQ(m, r.monitors.size());
    EXPECT_EQ(r[WireId::Screens].number, int64_t(m));
  }
}

// An empty body, a body with only hash=0, and a body with only the default Machine's hash
// (0xABCDEF = 11259375) all parse as a Check report rather than a Full one.
TEST(ParseBody, EmptyBodyAndBareIdentifierAreOnlyChecks) {
  kptest::Machine m;
  m.outputs.clear();
  online::ReportInput in;
  // With statistics allowed but the stats pointer null, the builder writes nothing except the
  // identifier, whose value is then 0.
  in.send_statistics = true;  // statistics allowed but none at hand: the identifier alone
  in.stats = nullptr;
  const std::string bare = online::buildReportBody(in);
  EXPECT_EQ(bare, "hash=0");
  for (const std::string& body : {std::string(), bare, std::string("hash=11259375")}) {
    const server::ParseResult p = parseBody(body);
    EXPECT_EQ(p.status, 200) << body;
    EXPECT_EQ(p.report.kind, Report::Kind::Check) << body;
  }
}

// Each case makes one edit to a valid two-monitor body. An oversized body gives 413, a malformed
// or misplaced pair gives 400, and a well-formed value out of range gives 422.
TEST(ParseBody, RefusesWhatTheProgramNeverSends) {
  kptest::Machine machine;
  // The second monitor gives the body a monitor[1] and hw[screens]=2, which several cases edit.
  machine.outputs.push_back(kptest::monitor(kDisplayAttachedToDesktop, 1280, 1024, 376, 301, L"Second"));
  const std::string good = machine.body();
  ASSERT_EQ(parseBody(good).status, 200);
  // The name pair is matched together with both of its ampersands, so a replacement changes only
  // the first monitor's name and leaves the neighbouring pairs whole.
  const std::string name = "&monitor[0][name]=DELL P2419H&";
  struct Case {
    const char* what;
    std::string body;
    int status;
  } cases[] = {
      {"over 64 KB", good + "&" + std::string(64 * 1024, 'x'), 413},
      {"unknown field", good + "&hw[ip]=1", 400},
      {"unknown monitor field", replaced(good, "[0][nw]", "[0][xx]"), 400},
      {"field repeated", good + "&stats[perf][threads]=7", 400},
      {"fields swapped", replaced(replaced(good, "hw[amd64]=2&hw[opengl]", "hw[opengl]"), "&hw[gpu]", "&hw[amd64]=2&hw[gpu]"), 400},
      {"monitors out of order", replacedAll(good, "monitor[0]", "monitor[5]"), 400},
      {"monitor index past the last", replaced(good, "monitor[1][nw]", "monitor[64][nw]"), 400},
      {"monitor index with a leading zero", replaced(good, "monitor[1][nw]", "monitor[01][nw]"), 400},
      {"missing field", replaced(good, "&hw[cores]=2", ""), 400},
      {"missing monitor field", replaced(good, "&monitor[1][state]=1", ""), 400},
      {"missing statistic", replaced(good, "&stats[fps]=19.500000", ""), 400},
      {"missing hash", good.substr(good.find('&') + 1), 400},
      {"empty pair", replaced(good, "&hw[cores]", "&&hw[cores]"), 400},
      {"trailing ampersand", good + "&", 400},
      {"pair without a value", replaced(good, "hw[amd64]=2", "hw[amd64]"), 400},
      {"broken escape", replaced(good, name, "&monitor[0][name]=DELL%G1&"), 400},
      {"escape cut short", replaced(good, name, "&monitor[0][name]=DELL%4&"), 400},
      {"bare equals sign in a text", replaced(good, name, "&monitor[0][name]=a=b&"), 400},
      {"bare plus in a text", replaced(good, name, "&monitor[0][name]=a+b&"), 400},
      {"letters in a number", replaced(good, "hw[cores]=2", "hw[cores]=2x"), 400},
      {"exponent in a real", replaced(good, "stats[fps]=19.500000", "stats[fps]=1e5"), 400},
      {"winver with two parts", replaced(good, "10.0.19045", "10.0"), 400},
      {"negative count", replaced(good, "hw[cores]=2", "hw[cores]=-2"), 422},
      {"hash past 24 bits", replaced(good, "hash=11259375", "hash=16777216"), 422},
      {"number past 64 bits", replaced(good, "hw[ram]=24576", "hw[ram]=123456789012345678901234567890"), 422},
      {"monitor far off the desktop", replaced(good, "[0][cx]=0", "[0][cx]=-1000001"), 422},
      {"negative real", replaced(good, "stats[fps]=19.500000", "stats[fps]=-1.000000"), 422},
      {"text too long", replaced(good, name, "&monitor[0][name]=" + std::string(121, 'n') + "&"), 422},
      {"not UTF-8", replaced(good, name, "&monitor[0][name]=%FF%FE&"), 422},
      {"overlong UTF-8", replaced(good, name, "&monitor[0][name]=%C0%AF&"), 422},
      {"NUL in a text", replaced(good, name, "&monitor[0][name]=a%00b&"), 422},
      {"screens not counting the monitors", replaced(good, "hw[screens]=2", "hw[screens]=3"), 422},
      {"version zero", replaced(good, "&version=62", "&version=0"), 422},
  };
  // Every refusal must carry an error text and return no monitors, so a partly read body is never
  // passed on.
  for (const Case& c : cases) {
    const server::ParseResult p = parseBody(c.body);
    EXPECT_EQ(p.status, c.status) << c.what << ": " << p.error;
    EXPECT_FALSE(p.error.empty()) << c.what;
    EXPECT_TRUE(p.report.monitors.empty()) << c.what;
  }
}

// A version is decimal text with at most two decimals, held as hundredths. For example, "12.07"
// becomes 1207 and "1" becomes 100, which is written back as "1.00". Zero, 10000 and above, a
// third decimal, a sign, a leading or trailing dot, a trailing space, letters and empty text are
// all refused.
TEST(Version, ReadsAndWritesHundredths) {
  struct Case {
    const char* text;
    bool ok;
    int64_t hundredths;
    const char* shown;
  } cases[] = {
      {"0.63", true, 63, "0.63"}, {"1", true, 100, "1.00"}, {"1.5", true, 150, "1.50"},
      {"12.07", true, 1207, "12.07"}, {"9999.99", true, 999999, "9999.99"},
      {"0.625", false, 0, ""}, {"0", false, 0, ""}, {"0.00", false, 0, ""}, {"10000", false, 0, ""},
      {"-1", false, 0, ""}, {"1.", false, 0, ""}, {".5", false, 0, ""}, {"0.63 ", false, 0, ""},
      {"", false, 0, ""}, {"v1", false, 0, ""},
  };
  for (const Case& c : cases) {
    int64_t v = -1;
    EXPECT_EQ(server::parseVersion(c.text, &v), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(v, c.hundredths) << c.text;
    EXPECT_EQ(server::formatVersion(v), c.shown);
  }
}

// readConfig reads settings through the lookup it is given, which here answers from each case's
// map and gives nullptr for missing names. An empty token and a 16-character token are accepted,
// while "short" is refused. A port of 65536 or with trailing letters, zero retention days, 1000
// threads and an empty database name are refused as well.
TEST(Config, DefaultsAndRefusals) {
  struct Case {
    std::map<std::string, std::string> env;
    bool ok;
  } cases[] = {
      {{}, true},
      {{{"KP_SERVER_PORT", "0"}, {"KP_SERVER_RETENTION_DAYS", "30"}, {"KP_SERVER_TOKEN", "0123456789abcdef"}}, true},
      {{{"KP_SERVER_TOKEN", ""}}, true},
      {{{"KP_SERVER_PORT", "65536"}}, false},
      {{{"KP_SERVER_PORT", "80x"}}, false},
      {{{"KP_SERVER_TOKEN", "short"}}, false},
      {{{"KP_SERVER_RETENTION_DAYS", "0"}}, false},
      {{{"KP_SERVER_THREADS", "1000"}}, false},
      {{{"KP_SERVER_DATABASE", ""}}, false},
  };
  for (const Case& c : cases) {
    server::Config cfg;
    // The port is set to -5 first, so the empty case proves that readConfig writes the default
    // 8080 rather than leaving the field as it was.
    cfg.port = -5;
    std::string error;
    const bool ok = server::readConfig(
        [&](const char* name) -> const char* {
          auto it = c.env.find(name);
          return it == c.env.end() ? nullptr : it->second.c_str();
        },
        &cfg, &error);
    EXPECT_EQ(ok, c.ok) << error;
    // The error text is filled exactly when reading fails and stays empty on success.
    EXPECT_EQ(error.empty(), c.ok);
    if (c.env.empty()) {
      EXPECT_EQ(cfg.port, 8080);
      EXPECT_EQ(cfg.host, "127.0.0.1");
      EXPECT_EQ(cfg.retention_days, 365);
      EXPECT_TRUE(cfg.token.empty());
    }
  }
}

}  // namespace
