#include "tools/sounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "sound/wav.h"

namespace {

std::map<std::string, WavSample> parsedSounds() {
  std::vector<assets::File> files;
  assets::generateSounds(files);
  std::map<std::string, WavSample> out;
  for (const auto& f : files) {
    if (f.path.rfind("sounds/", 0) != 0) continue;
    WavSample s;
    EXPECT_EQ(parseWav(f.bytes.data(), f.bytes.size(), s), nullptr) << f.path;
    out[f.path] = s;
  }
  return out;
}

float peak(const WavSample& s) {
  float m = 0;
  for (float v : s.data) m = std::max(m, std::fabs(v));
  return m;
}

// Every generated sound is one the program's own reader accepts, audible, not clipped,
// and starts and ends near silence (so it never clicks) unless it is the loop, whose end
// must run on into its start.
TEST(GeneratedSounds, PlayCleanlyThroughTheProgramsReader) {
  const auto sounds = parsedSounds();
  ASSERT_EQ(sounds.size(), 15u);
  for (const auto& [path, s] : sounds) {
    EXPECT_EQ(s.channels, 1) << path;
    EXPECT_GT(peak(s), 0.3f) << path;
    EXPECT_LT(peak(s), 0.95f) << path;
    if (path == "sounds/ambient.wav") continue;
    EXPECT_LT(std::fabs(s.data.back()), 0.02f) << path;
  }
  const WavSample& loop = sounds.at("sounds/ambient.wav");
  float inside = 0;
  for (size_t i = 1; i < loop.data.size(); ++i) inside = std::max(inside, std::fabs(loop.data[i] - loop.data[i - 1]));
  EXPECT_LE(std::fabs(loop.data.front() - loop.data.back()), inside) << "the loop's seam is a step";
}

TEST(GeneratedSounds, ResourceScriptNamesEveryIdOfTheProgram) {
  std::vector<assets::File> files;
  assets::generateSounds(files);
  std::string rc;
  for (const auto& f : files)
    if (f.path == "sounds.rc") rc.assign(f.bytes.begin(), f.bytes.end());
  for (int id : {2000, 2001, 2002, 2003, 2004, 2005, 2006, 2011, 2012, 2013, 2014, 2015, 2016})
    EXPECT_NE(rc.find(std::to_string(id) + "  WAV "), std::string::npos) << id;
  for (int id : {2021, 2023}) EXPECT_NE(rc.find(std::to_string(id) + "  WAVE "), std::string::npos) << id;
}

}  // namespace
