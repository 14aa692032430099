// The settings records and presets as files: the store of the native Linux saver, in the
// user's configuration folder. Every value is one file in the preset-file format (the 54-byte
// header of presets.h and the value's bytes as its body), so any of them can be handed to
// another user or to the Windows saver as a preset file:
//
//   <folder>/settings.kvp          the current settings (the main key's default value)
//   <folder>/presets/<name>.kvp    the presets (the main key's named values)
//   <folder>/global.kvp            this computer's settings (the "Global" key)
//   <folder>/<sub>/<name>.kvp      any other value of a subkey <sub> of the main key
//
// Names are stored with %XX for every byte outside letters, digits and " _-.,()+!&'", and
// for a leading dot, so every name maps to one file and back. Names whose file name would
// exceed what a file system takes (255 bytes) cannot be stored. A file that is not in the
// format is damaged: it is moved aside to <file>.damaged (kept for the user, never read
// again) and reads as a failed value, so the settings code falls back to its defaults.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "settings/value_store.h"

class FileStore : public ValueStore {
 public:
  explicit FileStore(std::string folder);

  ReadResult read(const char* subkey, const char* value, void* buffer, uint32_t size) override;
  bool write(const char* subkey, const char* value, const void* data, uint32_t size) override;
  bool list(const char* subkey, bool (*visit)(void* ctx, const char* name), void* ctx) override;
  bool remove(const char* subkey, const char* value) override;

  const std::string& folder() const { return folder_; }
  // The file of subkey\value; empty when the pair cannot be stored as a file (a subkey
  // outside the main key, a name too long for a file name).
  std::string pathOf(const char* subkey, const char* value) const;

  // One line per damaged file met since the store was made: its path and what was wrong,
  // for the program to tell the user.
  const std::vector<std::string>& problems() const { return problems_; }

 private:
  std::string folderOf(const char* subkey, bool named) const;
  void setAside(const std::string& path, const char* why);

  std::string folder_;
  std::vector<std::string> problems_;
};

// The name part of a value's file (without ".kvp"), and back. decodeValueName returns
// false for a file name that encodeValueName cannot have written.
std::string encodeValueName(const char* name);
bool decodeValueName(const std::string& file, std::string* name);

// The saver's folder: $XDG_CONFIG_HOME/korvexpellory, or $HOME/.config/korvexpellory when
// XDG_CONFIG_HOME is unset, empty or not an absolute path; empty when neither is usable.
// lookup is std::getenv in the program.
std::string configFolder(const char* (*lookup)(const char* name));
