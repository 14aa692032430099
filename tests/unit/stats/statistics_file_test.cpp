// The statistics record in a text file (the native Linux saver's store).
#include "stats/statistics_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class StatisticsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::random_device seed;
    // A random suffix gives each test its own folder under the temp directory, and TearDown
    // removes it with its contents.
    const fs::path p = fs::temp_directory_path() / ("kp-statsfile-" + std::to_string(seed()));
    fs::create_directories(p);
    dir = p.generic_string();
    path = dir + "/statistics";
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string contents() const {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  void put(const std::string& text) const {
    std::ofstream f(path, std::ios::binary);
    f << text;
  }
  std::string dir, path;
};

TEST_F(StatisticsFileTest, TheRecordSurvivesASaveAndALoad) {
  UsageStatistics s;
  FileStatistics first(path);
  first.load(s);
  s.hash = 0xABCDEF;
  s.fps = 59.5;
  s.starts = 3;
  s.last_nx = 120;
  // The driver name holds a newline; the check below expects it saved as a space, so the value
  // stays on one line and reads back the same way.
  std::snprintf(s.gpu, sizeof s.gpu, "llvmpipe\n(LLVM 15, 256 bits)");
  first.save(s);
  EXPECT_NE(std::string::npos, contents().find("starts=3\n"));
  // One value per line, whatever the driver's name holds.
  EXPECT_NE(std::string::npos, contents().find("GPU=llvmpipe (LLVM 15, 256 bits)\n"));

  UsageStatistics back;
  FileStatistics second(path);
  second.load(back);
  EXPECT_EQ(0xABCDEFu, back.hash);
  EXPECT_DOUBLE_EQ(59.5, back.fps);
  EXPECT_EQ(3u, back.starts);
  EXPECT_EQ(120u, back.last_nx);
  EXPECT_STREQ("llvmpipe (LLVM 15, 256 bits)", back.gpu);
}

TEST_F(StatisticsFileTest, TwoRunsSavingOneAfterTheOtherKeepBothCounts) {
  UsageStatistics a, b;
  // Both runs load the still-empty file before either saves; the expected totals of 2 starts and 1
  // setup start show that the second save adds to the first run's count instead of overwriting it.
  FileStatistics runA(path), runB(path);
  runA.load(a);
  runB.load(b);
  a.starts += 1;
  b.starts_setup += 1;
  b.starts += 1;
  runA.save(a);
  runB.save(b);
  UsageStatistics after;
  FileStatistics(path).load(after);
  EXPECT_EQ(2u, after.starts);
  EXPECT_EQ(1u, after.starts_setup);
}

// Whatever the file holds, loading gives figures (0 where a value is unusable), never a crash.
TEST_F(StatisticsFileTest, ADamagedFileReadsAsSafeFigures) {
  const struct {
    const char* what;
    std::string text;
    uint32_t starts;
  } cases[] = {
      {"empty", "", 0},
      {"no equals signs", "starts 7\nrubbish\n", 0},
      {"not a number", "starts=seven\n", 0},
      {"negative", "starts=-4\n", 0},
      {"binary", std::string("\0\xff\xfe=\x80\x80\n", 7) + "GPU=\xc3\xe2\x82\nstarts=5", 5},
      {"a line too long to be a value", "starts=" + std::string(10000, '9') + "\nfps=1\n", 0},
      {"no final newline", "starts=6", 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    put(c.text);
    UsageStatistics s;
    FileStatistics(path).load(s);
    // In the binary case the garbage lines are skipped and the later starts=5 still counts; in the
    // overlong case the digit run reads as 0.
    EXPECT_EQ(c.starts, s.starts);
  }
}

TEST_F(StatisticsFileTest, AFolderThatCannotBeWrittenLosesTheSaveQuietly) {
  // A regular file now stands where the folder of the inner path would be, so that folder cannot
  // be created and the save can write nothing; a later load sees 0.
  put("a file where the folder should be");
  const std::string inside = path + "/statistics";
  FileStatistics st(inside);
  UsageStatistics s;
  st.load(s);
  s.starts = 4;
  st.save(s);  // nothing to check but that it returns
  UsageStatistics back;
  FileStatistics(inside).load(back);
  EXPECT_EQ(0u, back.starts);
}

}  // namespace
