// Every input a fuzz harness once failed on (tests/data/fuzz-regressions/<harness>/) runs
// through the same harness again, here with the ordinary compilers: on the host under
// ASan and UBSan, and under Wine. A harness aborts on a broken promise, so a fault that
// comes back fails this test (as a crash of the test binary).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/fuzz/harnesses.h"

namespace {

struct Harness {
  const char* name;
  int (*run)(const uint8_t*, size_t);
};

// Test names show the harness, not the bytes of the struct.
void PrintTo(const Harness& h, std::ostream* os) { *os << h.name; }

const Harness kHarnesses[] = {
    {"abitmap", kpfuzz::abitmap},
    {"edid", kpfuzz::edid},
    {"presets", kpfuzz::presets},
    {"config", kpfuzz::config},
    {"cmdline_saver", kpfuzz::cmdline_saver},
    {"cmdline_glimmora", kpfuzz::cmdline_glimmora},
    {"statistics", kpfuzz::statistics},
    {"engine", kpfuzz::engine},
    {"wav", kpfuzz::wav},
    {"http", kpfuzz::http},
    {"report_body", kpfuzz::report_body},
};

std::string DataDir(const char* harness) {
#ifdef _WIN32
  return std::string("Z:") + KP_TEST_DATA + "/fuzz-regressions/" + harness;  // Wine maps Z: to /
#else
  return std::string(KP_TEST_DATA) + "/fuzz-regressions/" + harness;
#endif
}

std::vector<uint8_t> ReadAll(const std::filesystem::path& p) {
  std::vector<uint8_t> bytes;
  std::FILE* f = std::fopen(p.string().c_str(), "rb");
  if (!f) return bytes;
  uint8_t buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  std::fclose(f);
  return bytes;
}

class FuzzRegressions : public ::testing::TestWithParam<Harness> {};

TEST_P(FuzzRegressions, EveryKeptInputRunsClean) {
  const Harness h = GetParam();
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(DataDir(h.name), ec))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    SCOPED_TRACE(f.filename().string());
    const std::vector<uint8_t> bytes = ReadAll(f);
    // Empty files are kept too: an empty input is an input (libFuzzer never passes null).
    static const uint8_t kNothing = 0;
    EXPECT_EQ(h.run(bytes.empty() ? &kNothing : bytes.data(), bytes.size()), 0);
  }
}

// The harnesses' own seeds must pass as well: a harness that fails on a good record
// checks the wrong promise.
TEST_P(FuzzRegressions, SeedsRunClean) {
  const Harness h = GetParam();
#ifdef _WIN32
  const std::string dir = std::string("Z:") + KP_TEST_DATA + "/../fuzz/corpus/" + h.name;
#else
  const std::string dir = std::string(KP_TEST_DATA) + "/../fuzz/corpus/" + h.name;
#endif
  std::error_code ec;
  int seen = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    if (!e.is_regular_file()) continue;
    SCOPED_TRACE(e.path().filename().string());
    const std::vector<uint8_t> bytes = ReadAll(e.path());
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(h.run(bytes.data(), bytes.size()), 0);
    ++seen;
  }
  EXPECT_GT(seen, 0) << dir;
}

INSTANTIATE_TEST_SUITE_P(Harnesses, FuzzRegressions, ::testing::ValuesIn(kHarnesses),
                         [](const ::testing::TestParamInfo<Harness>& i) {
                           return std::string(i.param.name);
                         });

}  // namespace
