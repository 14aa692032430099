#include <windows.h>

#include "stats/statistics.h"
#include "bexlund/registry.h"

namespace {

class RegistryStatistics : public StatisticsSettings {
 public:
  Bexlund::Settings::Registry store{group, HKEY_CURRENT_USER, kStatisticsKey};
};

}  // namespace

// One store for the process: the saver's exit and the version check's answer (back on
// the window thread, from a worker that carries no context of ours) both write through it.
StatisticsStore* registryStatistics() {
  static RegistryStatistics store;
  return &store;
}
