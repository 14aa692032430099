// File back-end of the Bexlund settings library (Windows only): values as text in an ini
// file, through the platform's private-profile functions. Settings that name no section
// go to the section named after the file.
#pragma once
#include <string>

#include "bexlund/settings.h"

namespace Bexlund {
namespace Settings {

class Ini : public Store {
 public:
  // A path (starting with a backslash or a drive) is used as it is; a bare name is looked
  // for in the current directory, the program's directory, next to the program and in
  // the user's application-data folder. create = 1: opening for writing creates a missing
  // file at a given path.
  Ini(SettingsGroup& group, wstr file, int create = 0);

  bool open_read() override;
  bool open_write() override;
  void close() override;
  int query(wstr section, wstr name, uint32_t* size) override;
  bool remove(wstr section, wstr name) override;
  bool read(wstr section, wstr name, void* buffer, uint32_t* size) override;
  bool write_wtext(wstr section, wstr name, wstr text) override;

  const std::u16string& path() const { return resolved_; }
  const std::u16string& section() const { return section_; }

 private:
  bool resolve();
  const char16_t* section_of(wstr section) const;
  std::u16string file_;
  bool given_path_;
  int create_;
  std::u16string resolved_;
  std::u16string section_;
  bool open_ = false;
};

// The section name a file gets: its base name without directory and extension.
std::u16string ini_section_name(const std::u16string& file);

}  // namespace Settings
}  // namespace Bexlund
