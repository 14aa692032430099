// Registry back-end of the Bexlund settings library (Windows only). Integers go in as
// REG_DWORD/REG_QWORD, text as REG_SZ, bytes as REG_BINARY.
#pragma once
#include "bexlund/settings.h"

namespace Bexlund {
namespace Settings {

class Registry : public Store {
 public:
  // root is an HKEY (HKEY_CURRENT_USER when nullptr); path is the key below it.
  Registry(SettingsGroup& group, void* root, wstr path);
  ~Registry() override;

  bool open_read() override;
  bool open_write() override;
  void close() override;
  int query(wstr subkey, wstr name, uint32_t* size) override;
  bool remove(wstr subkey, wstr name) override;
  bool read(wstr subkey, wstr name, void* buffer, uint32_t* size) override;
  bool write_int(wstr subkey, wstr name, int32_t v) override;
  bool write_uint(wstr subkey, wstr name, uint32_t v) override;
  bool write_int64(wstr subkey, wstr name, int64_t v) override;
  bool write_uint64(wstr subkey, wstr name, uint64_t v) override;
  bool write_wtext(wstr subkey, wstr name, wstr text) override;
  bool write_bytes(wstr subkey, wstr name, const void* data, uint32_t size) override;

 protected:
  bool stores_bytes() const override { return true; }

 private:
  bool open(unsigned access);
  bool put(wstr subkey, wstr name, unsigned long type, const void* data, uint32_t size);
  void* root_;
  wstr path_;
  void* key_ = nullptr;
};

// Installs the system's ANSI code page conversion for 8-bit text.
void use_system_code_page();

}  // namespace Settings
}  // namespace Bexlund
