#include <windows.h>

#include "stats/statistics.h"
#include "bexlund/registry.h"

namespace {

class RegistryStatistics : public StatisticsSettings {
 public:
  Bexlund::Settings::Registry store{group, HKEY_CURRENT_USER, kStatisticsKey};
};

}  // namespace

StatisticsStore* registryStatistics() {
  static RegistryStatistics store;
  return &store;
}
