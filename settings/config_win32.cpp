// The settings records on the registry of the current user.
#include "settings/config.h"
#include "settings/value_store.h"

int load_config() { return load_config(registryStore()); }

void save_config() { save_config(registryStore()); }

int read_binary_value(const char* value_name, const char* subkey, void* buffer, uint32_t size) {
  return read_binary_value(registryStore(), value_name, subkey, buffer, size);
}
