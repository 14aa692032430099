/*
 * Stores the one "100Hz" option as a DWORD value named after the saver, under a per-saver key in
 * the current user's registry, and reads the system's screensaver mouse threshold. Both readers
 * fall back to a default on every failure instead of reporting it, so callers always get a usable
 * value. loadSaverSettings caches the option in Glimmora once per run.
 */
#include <cstdint>
#include <cstdio>

#include "pixelfix/saver_win32.h"

namespace {

// Writes the key path into out; false when snprintf fails or the path would be cut short, e.g. by
// a saver name that fills the 400-byte buffer.
bool settingsKey(const char* saverName, char* out, size_t size) {
  int n = std::snprintf(out, size, "Software\\Zozazaz\\%s", saverName);
  return n > 0 && static_cast<size_t>(n) < size;
}

}  // namespace

bool readHundredHz(const char* saverName) {
  char path[400];
  if (!settingsKey(saverName, path, sizeof path)) return true;
  HKEY key;
  // A key that was never written, as before the options were first saved, means the default of on.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return true;
  DWORD type = 0, value = 0, size = sizeof value;
  LONG rc = RegQueryValueExA(key, saverName, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  // Anything but a whole DWORD is not ours: keep the default.
  if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value) return true;
  return value != 0;
}

bool writeHundredHz(const char* saverName, bool on) {
  char path[400];
  if (!settingsKey(saverName, path, sizeof path)) return false;
  HKEY key;
  // RegCreateKeyExA also opens a key that already exists, so the first save and later ones take
  // the same path.
  if (RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  DWORD value = on ? 1 : 0;
  LONG rc = RegSetValueExA(key, saverName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

void loadSaverSettings() {
  // The flag is set before the read, so later calls return at once even when the read fell back to
  // the default.
  if (Glimmora.settingsLoaded) return;
  Glimmora.settingsLoaded = true;
  Glimmora.hundredHz = readHundredHz(Glimmora.saverName);
}

int readMouseThreshold() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Screen Savers", 0,
                    KEY_READ, &key) != ERROR_SUCCESS)
    return 50;
  DWORD type = 0, size = 4;
  int32_t threshold = 50;
  LONG rc = RegQueryValueExA(key, "Mouse Threshold", nullptr, &type, reinterpret_cast<BYTE*>(&threshold), &size);
  DWORD index = 0, indexSize = sizeof index;
  RegQueryValueExA(key, "Mouse Threshold Index", nullptr, nullptr, reinterpret_cast<BYTE*>(&index), &indexSize);
  RegCloseKey(key);
  // A value of the wrong shape, or a negative travel, would end the saver on any twitch.
  if (rc != ERROR_SUCCESS || size != 4 || (type != REG_DWORD && type != REG_BINARY) || threshold < 0) return 50;
  return threshold;
}
