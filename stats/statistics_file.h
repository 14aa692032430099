// The usage statistics in a text file (the native Linux saver keeps them beside its
// settings): one "name=value" line per value, UTF-8, written whole and renamed over the old
// file so an interrupted save never leaves half a record. Lines that are not "name=value"
// are skipped; a missing or unreadable file reads as no values (all figures 0).
#pragma once
#include <map>
#include <string>

#include "stats/statistics.h"

namespace Bexlund {
namespace Settings {

// A text-only back-end over one file; values of other subkeys are kept as "subkey\name".
class KeyValueFile : public Store {
 public:
  KeyValueFile(SettingsGroup& group, std::string path);

  bool open_read() override;
  bool open_write() override;
  void close() override;
  int query(wstr subkey, wstr name, uint32_t* size) override;
  bool remove(wstr subkey, wstr name) override;
  bool read(wstr subkey, wstr name, void* buffer, uint32_t* size) override;
  bool write_wtext(wstr subkey, wstr name, wstr text) override;

  const std::string& path() const { return path_; }

 private:
  bool load();
  std::string path_;
  std::map<std::string, std::u16string> values_;
  bool dirty_ = false;
  bool writing_ = false;
};

}  // namespace Settings
}  // namespace Bexlund

class FileStatistics : public StatisticsSettings {
 public:
  explicit FileStatistics(std::string path) : file(group, std::move(path)) {}
  Bexlund::Settings::KeyValueFile file;
};
