// The usage statistics kept between runs: the record's values as Bexlund settings, their
// checks on loading, the merge on saving and the figures added at exit.
#pragma once
#include <cstdint>
#include <string>

#include "bexlund/settings.h"

struct UsageStatistics {
  uint32_t hash = 0;          // anonymous installation identifier, 24 bits
  double fps = 0;
  double run_time = 0;        // seconds, all modes
  double cpu_time = 0;        // user seconds / processors
  double kernel_time = 0;     // kernel seconds / processors
  uint32_t memory_peak = 0;   // MiB of the last run
  uint32_t starts = 0;
  uint32_t starts_setup = 0;
  uint32_t starts_preview = 0;
  uint32_t last_nx = 0;
  uint32_t last_ny = 0;
  uint32_t peak_textures = 0;
  uint32_t peak_threads = 0;
  char gpu[256] = {};
  char opengl[256] = {};
  // This run's own peaks (never stored): a save raises the stored peaks with these, so a
  // record deleted during the run does not get the peaks it loaded back.
  uint32_t run_peak_textures = 0;
  uint32_t run_peak_threads = 0;
};

extern UsageStatistics Statistics;

// Keeps the usage figures between runs.
class StatisticsStore {
 public:
  virtual ~StatisticsStore() = default;
  virtual void load(UsageStatistics& s) = 0;
  virtual void save(const UsageStatistics& s) = 0;
  // The totals in `sent` reached the server: they start again from what came after them.
  // Stored totals lose what this run loaded; `s` keeps only what grew since `sent`.
  virtual void resetSent(UsageStatistics& s, const UsageStatistics& sent) = 0;
};

// The anonymous installation identifier: 24 bits folded from a sequential UUID's node bytes
// (the network address), so the stored figure identifies the machine without revealing it.
// data4 is the UUID's last eight-byte group; bytes 2..7 are the node.
uint32_t identifierFromUuid(const uint8_t data4[8]);

// The key of the record below HKEY_CURRENT_USER.
extern const char16_t kStatisticsKey[];

// The record's values over whatever stores are added to `group` (the registry in the
// program, a memory store in tests).
class StatisticsSettings : public StatisticsStore {
 public:
  StatisticsSettings();
  // Reads the record; values that are missing or damaged read as 0 or empty.
  void load(UsageStatistics& s) override;
  // Writes this run's changes on top of what is stored now, so that two instances
  // (a preview next to the setup window) both keep their counts, and a record deleted
  // meanwhile starts again from this run's own figures.
  void save(const UsageStatistics& s) override;
  void resetSent(UsageStatistics& s, const UsageStatistics& sent) override;

  Bexlund::Settings::SettingsGroup group;

 private:
  void put(const UsageStatistics& s);
  void readInto(UsageStatistics& s);
  UsageStatistics loaded_;

 public:
  Bexlund::Setting<uint32_t> hash{group, u"hash"};
  Bexlund::Setting<double> fps{group, u"fps"};
  Bexlund::Setting<double> run_time{group, u"run time"};
  Bexlund::Setting<double> cpu_time{group, u"cpu time"};
  Bexlund::Setting<double> kernel_time{group, u"kernel time"};
  Bexlund::Setting<uint32_t> memory_peak{group, u"memory peak"};
  Bexlund::Setting<uint32_t> starts{group, u"starts"};
  Bexlund::Setting<uint32_t> starts_setup{group, u"starts setup"};
  Bexlund::Setting<uint32_t> starts_preview{group, u"starts preview"};
  Bexlund::Setting<uint32_t> last_nx{group, u"last nx"};
  Bexlund::Setting<uint32_t> last_ny{group, u"last ny"};
  Bexlund::Setting<uint32_t> peak_textures{group, u"peak textures"};
  Bexlund::Setting<uint32_t> peak_threads{group, u"peak threads"};
  Bexlund::Setting<std::string> gpu{group, u"GPU"};
  Bexlund::Setting<std::string> opengl{group, u"OpenGL"};
};

// What the process reports about itself at exit. Times are in 100-ns units as the
// system gives them; a query that failed is marked as not known.
struct ProcessFigures {
  bool memory_known = false;
  uint64_t peak_commit_bytes = 0;
  bool times_known = false;
  uint64_t created = 0;   // process creation, system time
  uint64_t now = 0;       // system time at exit
  uint64_t user = 0;
  uint64_t kernel = 0;
  uint32_t processors = 1;
};

// Adds this run's time and processor time and sets the memory peak.
void addExitFigures(UsageStatistics& s, const ProcessFigures& f);

// Raises a peak figure; peaks never go down.
inline void raisePeak(uint32_t& peak, uint32_t figure) {
  if (figure > peak) peak = figure;
}

// A frame's tracers and layers in use raise this run's peaks and the record's.
inline void recordPeaks(UsageStatistics& s, uint32_t threads, uint32_t textures) {
  raisePeak(s.run_peak_threads, threads);
  raisePeak(s.run_peak_textures, textures);
  raisePeak(s.peak_threads, threads);
  raisePeak(s.peak_textures, textures);
}

// The program's store: the record under the Statistics key of the current user.
StatisticsStore* registryStatistics();
