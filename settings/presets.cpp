/*
 * Builds presets on a ValueStore: each preset is a named binary value of kMainKey, and the default
 * value there holds the current settings, so listing and deleting pass over the empty name.
 * Activation lays the named body over the "Default preset" record. Export wraps a stored body in
 * the 54-byte header and writes it to a file. Import reads such a file through readPresetHeader,
 * asks PresetPrompts whatever needs asking and stores the body through savePreset.
 */
#include "settings/presets.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "settings/value_store.h"

namespace {

bool usableName(const char* name) {
  if (!name || !name[0]) return false;
  // strnlen stops after kPresetNameMax + 1 characters, so a 1024-character name is refused without
  // scanning the rest of it.
  return strnlen(name, kPresetNameMax + 1) <= kPresetNameMax;
}

void putU32(uint8_t* p, uint32_t v) {
  // Little-endian whatever the host: 0x000002D8 becomes D8 02 00 00.
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

uint32_t getU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

struct ListState {
  void (*add)(void*, const char*);
  void* ctx;
  int count;
};

// Closes the file on every way out of the import.
struct File {
  std::FILE* f;
  explicit File(const char* path) : f(std::fopen(path, "rb")) {}
  ~File() {
    if (f) std::fclose(f);
  }
  // Reads exactly n bytes; false on a short read or a read error.
  bool read(void* out, size_t n) { return std::fread(out, 1, n, f) == n; }
  bool failed() const { return std::ferror(f) != 0; }
};

}  // namespace

bool savePreset(ValueStore& store, const char* name, const void* body, uint32_t size) {
  if (!usableName(name) || !body) return false;
  return store.write(kMainKey, name, body, size);
}

int list_presets(ValueStore& store, void (*add)(void* ctx, const char* name), void* ctx) {
  ListState state{add, ctx, 0};
  store.list(
      kMainKey,
      [](void* c, const char* name) {
        ListState& s = *static_cast<ListState*>(c);
        if (!name[0]) return true;  // the current settings, not a preset
        s.add(s.ctx, name);
        // The increment comes before the compare, so the 10000th name is still added and then the
        // store's walk stops.
        return ++s.count < kMaxListedPresets;
      },
      &state);
  return state.count;
}

bool deletePreset(ValueStore& store, const char* name) {
  if (!name || !name[0]) return false;  // the default value holds the current settings
  return store.remove(kMainKey, name);
}

ActivateResult activatePreset(ValueStore& store, const char* name, ConfigRecord& config) {
  if (!name || !name[0]) return ActivateResult::kIgnored;
  ConfigRecord next = kDefaultConfig;
  ConfigRecord base = kDefaultConfig;
  // The base is used only when that read returns 0 and the record passes configIsValid; otherwise
  // next stays the built-in defaults.
  if (read_binary_value(store, kDefaultPresetName, kMainKey, &base, kConfigSize) == 0 &&
      configIsValid(base))
    next = base;

  // kMaxPresetBody bytes are offered, so a body of up to 32768 bytes from a later version still
  // reads as Ok.
  std::vector<uint8_t> body(kMaxPresetBody);
  ReadResult r = store.read(kMainKey, name, body.data(), uint32_t(body.size()));
  if (r.status == ReadStatus::kNoValue || r.status == ReadStatus::kNoKey)
    return ActivateResult::kMissing;
  // A value of the wrong type or too long to read: config gets the base record (or the defaults)
  // rather than staying as it was.
  if (r.status != ReadStatus::kOk) {
    config = next;
    sealTextLines(config);
    return ActivateResult::kUnreadable;
  }
  // A 600-byte body replaces bytes 0 to 599 of next and keeps the rest from the base; a 1000-byte
  // body gives only its first kConfigSize bytes.
  std::memcpy(&next, body.data(), r.size < kConfigSize ? r.size : kConfigSize);
  sealTextLines(next);
  if (!configIsValid(next)) {
    // Falls back to the base record, and to the built-in defaults when the base is not valid
    // either.
    config = base;
    if (!configIsValid(config)) config = kDefaultConfig;
    sealTextLines(config);
    return ActivateResult::kInvalid;
  }
  config = next;
  return ActivateResult::kActivated;
}

void proposeExportName(const char* name, char* out, size_t out_size) {
  if (!out_size) return;
  size_t n = 0;
  for (const char* p = name ? name : ""; *p && n + 1 < out_size; ++p, ++n) {
    const unsigned char ch = static_cast<unsigned char>(*p);
    // "a/b:c" proposes "a_b_c".
    out[n] = (ch < 32 || std::strchr("\"'*/:<>?\\|", ch)) ? '_' : char(ch);
  }
  out[n] = 0;
}

void proposeImportName(const char* path, char* out, size_t out_size) {
  if (!out_size) return;
  if (!path) path = "";
  size_t end = std::strlen(path);
  // Drops a dot and three more characters: "C:\x\Foo.kvp" ends at "C:\x\Foo"; the last \, / or :
  // then sets start, leaving "Foo".
  if (end > 4 && path[end - 4] == '.') end -= 4;
  size_t start = 0;
  for (size_t i = 0; i < end; ++i)
    if (path[i] == '\\' || path[i] == '/' || path[i] == ':') start = i + 1;
  size_t n = end - start;
  // Truncated to out_size - 1 characters, leaving room for the NUL.
  if (n > out_size - 1) n = out_size - 1;
  std::memcpy(out, path + start, n);
  out[n] = 0;
}

void makePresetHeader(uint32_t body_length, uint8_t out[kPresetHeaderSize]) {
  std::memcpy(out, kPresetFileMagic, kPresetMagicSize);
  const float version = kProgramVersion;
  uint32_t bits;
  // The float's bits are copied into a word so the version is written byte for byte in
  // little-endian order.
  std::memcpy(&bits, &version, 4);
  putU32(out + 38, bits);
  putU32(out + 42, body_length);
  putU32(out + 46, 0);
  putU32(out + 50, 0);
}

ExportResult exportPreset(ValueStore& store, const char* name, const char* path) {
  if (!name || !name[0]) return ExportResult::kNoPreset;
  std::vector<uint8_t> body(kMaxPresetBody);
  ReadResult r = store.read(kMainKey, name, body.data(), uint32_t(body.size()));
  if (r.status == ReadStatus::kTooLarge) return ExportResult::kTooLarge;
  if (r.status != ReadStatus::kOk) return ExportResult::kNoPreset;

  std::FILE* f = path && path[0] ? std::fopen(path, "wb") : nullptr;
  if (!f) return ExportResult::kCannotWrite;
  uint8_t header[kPresetHeaderSize];
  makePresetHeader(r.size, header);
  bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header &&
            std::fwrite(body.data(), 1, r.size, f) == r.size;
  // fclose is always called and its result counts, since buffered bytes can still fail to reach
  // the file at closing.
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) {
    std::remove(path);
    return ExportResult::kCannotWrite;
  }
  return ExportResult::kWritten;
}

namespace {

// The header of an opened preset file up to the body: magic, version (the user may accept
// another), body length (a longer one only when accepted). False when the import stops;
// every refusal has been reported.
bool readPresetHeader(File& file, PresetPrompts& prompts, uint32_t* length) {
  uint8_t magic[kPresetMagicSize];
  if (!file.read(magic, sizeof magic)) {
    // A directory opens on some systems but cannot be read.
    prompts.error(file.failed() ? kTextCannotOpen : kTextNotPresetFile);
    return false;
  }
  if (std::memcmp(magic, kPresetFileMagic, kPresetMagicSize) != 0) {
    prompts.error(kTextNotPresetFile);
    return false;
  }

  uint8_t word[4];
  if (!file.read(word, 4)) {
    prompts.error(file.failed() ? kTextCannotOpen : kTextDamagedFile);
    return false;
  }
  float version;
  const uint32_t bits = getU32(word);
  std::memcpy(&version, &bits, 4);
  // A version equal to kProgramVersion passes silently; any other, NaN included because it never
  // compares equal, needs the user's yes.
  if (!(version == kProgramVersion) && !prompts.acceptVersion(version, kProgramVersion))
    return false;

  uint8_t rest[12];  // body length and the two reserved words
  if (!file.read(rest, sizeof rest)) {
    prompts.error(file.failed() ? kTextCannotOpen : kTextDamagedFile);
    return false;
  }
  *length = getU32(rest);
  if (*length > kMaxPresetBody) {
    prompts.error(kTextBodyTooLarge);
    return false;
  }
  // Bodies up to kConfigSize (728) bytes pass silently; 729 to 32768 bytes need acceptLongerBody.
  return *length <= kConfigSize || prompts.acceptLongerBody(*length);
}

}  // namespace

int import_preset_file(ValueStore& store, PresetPrompts& prompts, const char* path) {
  if (!path || !path[0]) {
    prompts.error(kTextCannotOpen);
    return 0;
  }
  File file(path);
  if (!file.f) {
    prompts.error(kTextCannotOpen);
    return 0;
  }
  uint32_t length = 0;
  if (!readPresetHeader(file, prompts, &length)) return 0;

  // Read the body before asking for a name: a file that ends early stores nothing.
  std::vector<uint8_t> body(length ? length : 1);
  // At least one byte is allocated so body.data() points at storage even for an empty body, which
  // is then stored with size 0.
  if (length && !file.read(body.data(), length)) {
    prompts.error(file.failed() ? kTextCannotOpen : kTextDamagedFile);
    return 0;
  }
  // Closing here and clearing f keeps the File destructor from closing it a second time, and
  // releases the file before the name dialog opens.
  std::fclose(file.f);
  file.f = nullptr;

  char proposed[kPresetNameMax + 1];
  proposeImportName(path, proposed, sizeof proposed);
  char name[kPresetNameSize] = {};
  if (!prompts.chooseName(proposed, name)) return 0;
  // Forces a NUL into the last byte in case the dialog filled name to the end.
  name[kPresetNameSize - 1] = 0;
  if (!name[0]) return 0;
  // savePreset refuses names over kPresetNameMax characters, which reaches the user as
  // kTextCannotStore.
  if (!savePreset(store, name, body.data(), length)) {
    prompts.error(kTextCannotStore);
    return 0;
  }
  return 1;
}
