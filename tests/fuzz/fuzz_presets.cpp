// Preset files (.kvp) through the whole round a user can put them through: import, activate,
// export and import again; and the same bytes met as a preset value in the registry.
#include <cstdio>
#include <string>
#include <vector>

#include "settings/config.h"
#include "settings/memory_store.h"
#include "settings/presets.h"
#include "tests/fuzz/harnesses.h"

#ifdef _WIN32
#include <process.h>
#define KP_GETPID _getpid
#else
#include <unistd.h>
#define KP_GETPID getpid
#endif

namespace kpfuzz {

namespace {

// A file name in the temporary folder, unique to this process.
std::string tempPath(const char* name) {
  const char* dir = std::getenv("TEMP");
  if (!dir || !dir[0]) dir = std::getenv("TMPDIR");
  std::string d = dir && dir[0] ? dir : "/tmp";
  return d + "/kp_fuzz_" + std::to_string(long(KP_GETPID())) + "_" + name;
}

bool writeFile(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = (size == 0 || std::fwrite(data, 1, size, f) == size);
  return std::fclose(f) == 0 && ok;
}

// Says yes to every question and takes the proposed name (or a fixed one when the proposal
// is empty); counts what it was asked.
struct YesPrompts : PresetPrompts {
  int errors = 0;
  std::string stored;
  void error(unsigned) override { ++errors; }
  bool acceptVersion(float, float) override { return true; }
  bool acceptLongerBody(uint32_t length) override {
    KP_FUZZ_CHECK(length <= kMaxPresetBody);
    return true;
  }
  bool chooseName(const char* proposed, char* name) override {
    KP_FUZZ_CHECK(std::strlen(proposed) < kPresetNameSize);
    std::snprintf(name, kPresetNameSize, "%s", proposed[0] ? proposed : "Imported");
    stored = name;
    return true;
  }
};

bool sealed(const ConfigRecord& c) {
  return c.text_line1[127] == 0 && c.text_line2[127] == 0 && c.text_line3[127] == 0;
}

void checkActivate(MemoryStore& store, const char* name) {
  ConfigRecord c = kDefaultConfig;
  const ActivateResult r = activatePreset(store, name, c);
  KP_FUZZ_CHECK(r != ActivateResult::kIgnored);
  // Whatever the preset held, what is left is a usable record.
  KP_FUZZ_CHECK(configIsValid(c));
  KP_FUZZ_CHECK(sealed(c));
}

std::vector<uint8_t> stored(MemoryStore& store, const std::string& name) {
  const MemoryStore::Value* v = store.find(kMainKey, name.c_str());
  return v ? v->data : std::vector<uint8_t>{};
}

}  // namespace

int presets(const uint8_t* data, size_t size) {
  MemoryStore store;
  const std::string in = tempPath("in.kvp"), out = tempPath("out.kvp");
  if (!writeFile(in, data, size)) return 0;

  YesPrompts prompts;
  const int imported = import_preset_file(store, prompts, in.c_str());
  std::remove(in.c_str());
  KP_FUZZ_CHECK(imported == 0 || imported == 1);
  if (imported) {
    KP_FUZZ_CHECK(prompts.errors == 0);
    // The stored body is the file's body, byte for byte.
    uint32_t length = 0;
    std::memcpy(&length, data + 42, 4);
    const std::vector<uint8_t> body = stored(store, prompts.stored);
    KP_FUZZ_CHECK(body.size() == length && size >= kPresetHeaderSize + length);
    KP_FUZZ_CHECK(length == 0 || std::memcmp(body.data(), data + kPresetHeaderSize, length) == 0);
    checkActivate(store, prompts.stored.c_str());

    char exportName[kPresetNameSize];
    proposeExportName(prompts.stored.c_str(), exportName, sizeof exportName);
    KP_FUZZ_CHECK(exportPreset(store, prompts.stored.c_str(), out.c_str()) ==
                  ExportResult::kWritten);
    YesPrompts again;
    MemoryStore second;
    KP_FUZZ_CHECK(import_preset_file(second, again, out.c_str()) == 1);
    std::remove(out.c_str());
    KP_FUZZ_CHECK(stored(second, again.stored) == body);
  } else {
    // Refused files never reach the name dialog.
    KP_FUZZ_CHECK(prompts.stored.empty());
  }

  // The same bytes met in the registry: as a preset, and as the stored defaults under it.
  const uint32_t n = uint32_t(size > 65536 ? 65536 : size);
  store.put(kMainKey, "From registry", data, n);
  checkActivate(store, "From registry");
  store.put(kMainKey, kDefaultPresetName, data, n);
  checkActivate(store, "From registry");
  store.put(kMainKey, "As text", data, n, MemoryStore::kString);
  checkActivate(store, "As text");

  int listed = 0;
  list_presets(store, [](void* ctx, const char* name) {
    KP_FUZZ_CHECK(name && name[0]);
    ++*static_cast<int*>(ctx);
  }, &listed);
  KP_FUZZ_CHECK(listed >= 3);

  // Names a user can type: whatever comes first in the input.
  std::string name(reinterpret_cast<const char*>(data), size < 300 ? size : 300);
  char proposal[64];
  proposeExportName(name.c_str(), proposal, sizeof proposal);
  KP_FUZZ_CHECK(std::strlen(proposal) < sizeof proposal);
  proposeImportName(name.c_str(), proposal, sizeof proposal);
  KP_FUZZ_CHECK(std::strlen(proposal) < sizeof proposal);
  return 0;
}

}  // namespace kpfuzz
