// Presets on the in-memory store and preset files on disk: listing, saving, deleting,
// activating, the file names proposed both ways, and export and import with real files,
// damaged ones included.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "settings/config.h"
#include "settings/memory_store.h"
#include "settings/presets.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies n raw bytes starting at p, so records, stored values and file images can all be compared
// byte for byte, padding bytes included.
Bytes bytes_of(const void* p, size_t n) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return Bytes(b, b + n);
}

// Collects each name list_presets reports, in the order it reports them, through the context
// pointer; the lambda captures nothing, so it converts to the plain callback type.
std::vector<std::string> names(MemoryStore& store) {
  std::vector<std::string> out;
  list_presets(store, [](void* c, const char* n) {
    static_cast<std::vector<std::string>*>(c)->push_back(n);
  }, &out);
  return out;
}

// The changed fields differ from kDefaultConfig, so a test can tell whether a field came from this
// record or from the defaults.
ConfigRecord changed_config() {
  ConfigRecord c = kDefaultConfig;
  c.columns = 123;
  c.rows = 77;
  c.color_variance = 0.25f;
  std::strcpy(c.text_line1, "WAKE UP");
  return c;
}

// What the user answers, and what the import asked.
struct ScriptedPrompts : PresetPrompts {
  // Each answer is returned as set here; the default is Yes to every question and OK to the name.
  bool yes_version = true;
  bool yes_longer = true;
  bool ok_name = true;
  std::string typed;  // empty: keep the proposal

  // Every question the import asks is recorded with its arguments, so a test can check what was
  // asked as well as what was stored.
  std::vector<unsigned> errors;
  std::vector<float> versions;
  std::vector<uint32_t> longer;
  std::vector<std::string> proposals;

  void error(unsigned id) override { errors.push_back(id); }
  // Each call appends two values: the file's version first, then the program's.
  bool acceptVersion(float file, float program) override {
    versions.push_back(file);
    versions.push_back(program);
    return yes_version;
  }
  bool acceptLongerBody(uint32_t length) override {
    longer.push_back(length);
    return yes_longer;
  }
  // Returning false stands for the user cancelling. snprintf cuts the chosen name to
  // kPresetNameSize bytes, the NUL included.
  bool chooseName(const char* proposed, char* name) override {
    proposals.push_back(proposed);
    if (!ok_name) return false;
    std::snprintf(name, kPresetNameSize, "%s", typed.empty() ? proposed : typed.c_str());
    return true;
  }
};

// Each test gets a fresh store and fresh prompts. File names start with the temp directory, "kp_"
// and the test's name, so no two tests share a file.
class PresetFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ::testing::TempDir();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    prefix_ = dir_ + "kp_" + info->name();
  }
  // Every path handed out is removed, including ones never created; std::remove simply fails for
  // those.
  void TearDown() override {
    for (const std::string& f : files_) std::remove(f.c_str());
  }

  // The path is registered for removal even if nothing is ever written to it, as in the
  // "missing.kvp" case.
  std::string path(const char* name) {
    std::string p = prefix_ + "_" + name;
    files_.push_back(p);
    return p;
  }

  // An empty image still creates a zero-length file, because only fwrite is skipped. EXPECT is
  // used rather than ASSERT because ASSERT cannot return from a function with a value.
  std::string write_file(const char* name, const Bytes& data) {
    std::string p = path(name);
    std::FILE* f = std::fopen(p.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f) {
      if (!data.empty()) std::fwrite(data.data(), 1, data.size(), f);
      std::fclose(f);
    }
    return p;
  }

  // A file that cannot be opened reads as an empty vector, so an absent file and an empty one look
  // alike to callers.
  static Bytes read_file(const std::string& p) {
    Bytes out;
    std::FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) return out;
    uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return out;
  }

  // A well-formed preset file image.
  static Bytes file_image(const Bytes& body, float version = kProgramVersion,
                          int64_t declared = -1) {
    uint8_t header[kPresetHeaderSize];
    // A non-negative declared value lets a test write a length that differs from the real body,
    // such as 0xFFFFFFFF against a 16-byte body.
    makePresetHeader(declared < 0 ? uint32_t(body.size()) : uint32_t(declared), header);
    // The version float overwrites header bytes 38 to 41 with its in-memory bytes.
    std::memcpy(header + 38, &version, 4);
    Bytes out(kPresetHeaderSize + body.size());
    std::memcpy(out.data(), header, kPresetHeaderSize);
    if (!body.empty()) std::memcpy(out.data() + kPresetHeaderSize, body.data(), body.size());
    return out;
  }

  MemoryStore store_;
  ScriptedPrompts prompts_;
  std::string dir_, prefix_;
  std::vector<std::string> files_;
};

// Only named values under kMainKey are listed. The unnamed current settings and the named value
// under kGlobalKey are left out, and each name comes back spelled as it was saved.
TEST(Presets, ListShowsNamedValuesOnlyWithTheirOwnSpelling) {
  MemoryStore store;
  store.put(kMainKey, nullptr, &kDefaultConfig, kConfigSize);  // current settings
  ConfigRecord c = changed_config();
  ASSERT_TRUE(savePreset(store, "Night Rain", &c, kConfigSize));
  ASSERT_TRUE(savePreset(store, "default preset", &kDefaultConfig, kConfigSize));
  store.put(kGlobalKey, "Elsewhere", &c, 4);
  std::vector<std::string> got = names(store);
  EXPECT_EQ(got, (std::vector<std::string>{"default preset", "Night Rain"}));

  MemoryStore none;
  // An empty store reports zero and never calls the callback, so a null context is never used.
  EXPECT_EQ(list_presets(none, [](void*, const char*) {}, nullptr), 0);
}

TEST(Presets, ListStopsAtTenThousand) {
  MemoryStore store;
  char name[32];
  // "p%05d" keeps each of the kMaxListedPresets + 5 names distinct.
  for (int i = 0; i < kMaxListedPresets + 5; ++i) {
    std::snprintf(name, sizeof name, "p%05d", i);
    store.put(kMainKey, name, "x", 1);
  }
  EXPECT_EQ(list_presets(store, [](void*, const char*) {}, nullptr), kMaxListedPresets);
}

TEST(Presets, SaveRefusesUnusableNamesAndOverwritesSilently) {
  MemoryStore store;
  ConfigRecord c = changed_config();
  // The longest name is what a row of the preset list holds whole.
  std::string longest(kPresetNameMax, 'n');
  std::string too_long(kPresetNameMax + 1, 'n');
  // Empty, null and over-long names are all refused. A name of exactly kPresetNameMax characters
  // is accepted.
  EXPECT_FALSE(savePreset(store, "", &c, kConfigSize));
  EXPECT_FALSE(savePreset(store, nullptr, &c, kConfigSize));
  EXPECT_FALSE(savePreset(store, too_long.c_str(), &c, kConfigSize));
  EXPECT_TRUE(savePreset(store, longest.c_str(), &c, kConfigSize));
  // Saving a preset never creates the unnamed current-settings value.
  EXPECT_EQ(store.find(kMainKey, nullptr), nullptr) << "the current settings were touched";

  // "MINE" writes over "Mine": the lookup by the first spelling finds the second body, and the
  // value counts two writes.
  ASSERT_TRUE(savePreset(store, "Mine", &kDefaultConfig, kConfigSize));
  ASSERT_TRUE(savePreset(store, "MINE", &c, kConfigSize));
  const MemoryStore::Value* v = store.find(kMainKey, "Mine");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->data, bytes_of(&c, kConfigSize));
  EXPECT_EQ(v->writes, 2);

  // failWrites makes every store write fail, and savePreset passes that failure on as false.
  store.failWrites(true);
  EXPECT_FALSE(savePreset(store, "Other", &c, kConfigSize));
}

// Deleting "a" removes "A", so names are matched without regard to case. A second delete, and one
// with an empty name, both report false, and the unnamed value survives.
TEST(Presets, DeleteRemovesOneNamedValue) {
  MemoryStore store;
  store.put(kMainKey, nullptr, &kDefaultConfig, kConfigSize);
  store.put(kMainKey, "A", "a", 1);
  store.put(kMainKey, "B", "b", 1);
  EXPECT_TRUE(deletePreset(store, "a"));
  EXPECT_FALSE(deletePreset(store, "A")) << "deleted twice";
  EXPECT_FALSE(deletePreset(store, "")) << "the current settings are not a preset";
  EXPECT_NE(store.find(kMainKey, nullptr), nullptr);
  EXPECT_EQ(names(store), (std::vector<std::string>{"B"}));
}

// Activation lays the preset's body over the default preset. For example, the 600-byte case
// expects bytes 0 to 599 from the body and the rest from kDefaultConfig. The kInvalid and
// kUnreadable cases have from_body 0, so they expect the whole default record, not the user's
// settings.
TEST(Presets, ActivationAppliesTheBodyOverTheDefaultPreset) {
  const ConfigRecord user = changed_config();
  ConfigRecord unusable = changed_config();
  unusable.rows = 2;
  // The 1000-byte body is the whole record followed by 0xEE filler; only its first kConfigSize
  // bytes are expected to be used.
  Bytes longer = bytes_of(&user, kConfigSize);
  longer.resize(1000, 0xEE);

  struct Case {
    const char* what;
    Bytes body;           // empty: no such preset
    ActivateResult want;
    size_t from_body;     // leading bytes expected from the body; the rest are defaults
    uint32_t type = MemoryStore::kBinary;
  } cases[] = {
      {"whole Config", bytes_of(&user, kConfigSize), ActivateResult::kActivated, kConfigSize},
      {"older 600-byte body", bytes_of(&user, 600), ActivateResult::kActivated, 600},
      {"later 1000-byte body", longer, ActivateResult::kActivated, kConfigSize},
      {"missing", {}, ActivateResult::kMissing, 0},
      {"rows 2", bytes_of(&unusable, kConfigSize), ActivateResult::kInvalid, 0},
      {"text, not binary", bytes_of("Rain", 5), ActivateResult::kUnreadable, 0, MemoryStore::kString},
      {"over 32768 bytes", Bytes(kMaxPresetBody + 1, 1), ActivateResult::kUnreadable, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryStore store;
    // The stored default preset equals kDefaultConfig, so "defaults" in the expected values means
    // both the base preset and the built-in record.
    store.put(kMainKey, kDefaultPresetName, &kDefaultConfig, kConfigSize);
    if (!c.body.empty()) store.put(kMainKey, "P", c.body.data(), uint32_t(c.body.size()), c.type);
    ConfigRecord config = changed_config();
    // The speed of 99 makes the starting record differ from every expected result, so leaving
    // config untouched is caught.
    config.speed = 99.0f;
    const Bytes before = bytes_of(&config, kConfigSize);
    EXPECT_EQ(activatePreset(store, "P", config), c.want);
    Bytes want = bytes_of(&kDefaultConfig, kConfigSize);
    if (c.from_body) std::memcpy(want.data(), c.body.data(), c.from_body);
    // A preset that is not there never replaces the user's settings with the defaults.
    if (c.want == ActivateResult::kMissing) want = before;
    EXPECT_EQ(bytes_of(&config, kConfigSize), want);
  }
}

TEST(Presets, ActivationCopesWithoutDefaultPresetAndSealsText) {
  MemoryStore store;  // "Default preset" deleted by the user
  ConfigRecord p = changed_config();
  // Filling text_line3 with 'A' leaves it without a NUL; activation must write one into its last
  // byte.
  std::memset(p.text_line3, 'A', sizeof p.text_line3);
  store.put(kMainKey, "P", &p, kConfigSize);
  ConfigRecord config = changed_config();
  // The columns value of 9 is set so that the preset's 123 is seen to replace it.
  config.columns = 9;
  EXPECT_EQ(activatePreset(store, "P", config), ActivateResult::kActivated);
  EXPECT_EQ(int(config.columns), 123);
  EXPECT_EQ(config.text_line3[sizeof config.text_line3 - 1], 0);

  // A short body over a missing base still starts from the built-in defaults.
  store.put(kMainKey, "Short", &p, 9);
  EXPECT_EQ(activatePreset(store, "Short", config), ActivateResult::kActivated);
  EXPECT_EQ(int(config.columns), 123);
  EXPECT_EQ(int(config.rows), int(kDefaultConfig.rows));

  // An empty name returns kIgnored and leaves every byte of config as it was.
  ConfigRecord untouched = config;
  EXPECT_EQ(activatePreset(store, "", config), ActivateResult::kIgnored);
  EXPECT_EQ(bytes_of(&config, kConfigSize), bytes_of(&untouched, kConfigSize));
}

// Export names replace the path separators, ':', quotes, '*', '<', '>', '?', '|' and tabs with
// '_', and keep the extension. Import names take what follows the last '\', '/' or ':' and drop
// ".kvp", except when nothing would be left, as for ".kvp" itself.
TEST(Presets, ProposedNames) {
  struct Case {
    const char* in;
    const char* export_name;
    const char* import_name;
  } cases[] = {
      {"C:\\presets\\Night.kvp", "C__presets_Night.kvp", "Night"},
      {"a/b:c", "a_b_c", "c"},
      {"Night.kvp", "Night.kvp", "Night"},
      {"\"q'*<>?|", "_q______", "\"q'*<>?|"},
      {"tab\there", "tab_here", "tab\there"},
      {"Z:\\x\\archive", "Z__x_archive", "archive"},
      {".kvp", ".kvp", ".kvp"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    char out[kPresetNameSize];
    proposeExportName(c.in, out, sizeof out);
    EXPECT_STREQ(out, c.export_name);
    proposeImportName(c.in, out, sizeof out);
    EXPECT_STREQ(out, c.import_name);
  }
  // With a 4-byte buffer both functions keep 3 characters and the NUL. The import name is cut only
  // after the folder and the extension have been dropped: "dir\abcdef.kvp" becomes "abcdef", then
  // "abc".
  char small[4];
  proposeExportName("abcdef", small, sizeof small);
  EXPECT_STREQ(small, "abc");
  proposeImportName("dir\\abcdef.kvp", small, sizeof small);
  EXPECT_STREQ(small, "abc");
}

TEST_F(PresetFiles, ExportWritesTheExactLayout) {
  ConfigRecord c = changed_config();
  store_.put(kMainKey, "Mine", &c, kConfigSize);
  std::string p = path("mine.kvp");
  ASSERT_EQ(exportPreset(store_, "Mine", p.c_str()), ExportResult::kWritten);
  Bytes f = read_file(p);
  // The file holds exactly the 54-byte header followed by the stored body.
  ASSERT_EQ(f.size(), kPresetHeaderSize + kConfigSize);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.data()), 38),
            std::string("The Korvex Pellory Screensaver Preset\0", 38));
  // The 16 header bytes after the 38-byte text are compared against fixed values, so any change to
  // what makePresetHeader writes shows up here.
  EXPECT_EQ(Bytes(f.begin() + 38, f.begin() + 54),
            (Bytes{0x52, 0xB8, 0x1E, 0x3F, 0xD8, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Bytes(f.begin() + 54, f.end()), bytes_of(&c, kConfigSize));

  // A short body keeps its length.
  store_.put(kMainKey, "Short", &c, 100);
  ASSERT_EQ(exportPreset(store_, "Short", p.c_str()), ExportResult::kWritten);
  EXPECT_EQ(read_file(p).size(), kPresetHeaderSize + 100);
}

TEST_F(PresetFiles, ExportFailuresWriteNothing) {
  Bytes huge(kMaxPresetBody + 1, 1);
  store_.put(kMainKey, "Huge", huge.data(), uint32_t(huge.size()));
  store_.put(kMainKey, "Fine", &kDefaultConfig, kConfigSize);
  std::string p = path("out.kvp");
  // Neither a missing name nor an empty one, nor a body over kMaxPresetBody, creates the file, as
  // the fopen check on the next lines shows.
  EXPECT_EQ(exportPreset(store_, "Gone", p.c_str()), ExportResult::kNoPreset);
  EXPECT_EQ(exportPreset(store_, "", p.c_str()), ExportResult::kNoPreset);
  EXPECT_EQ(exportPreset(store_, "Huge", p.c_str()), ExportResult::kTooLarge);
  EXPECT_EQ(std::fopen(p.c_str(), "rb"), nullptr);
  // A folder that does not exist makes the file impossible to create, which is reported as
  // kCannotWrite.
  std::string in_missing_dir = dir_ + "kp_no_such_dir_42/x.kvp";
  EXPECT_EQ(exportPreset(store_, "Fine", in_missing_dir.c_str()), ExportResult::kCannotWrite);
}

TEST_F(PresetFiles, ExportThenImportGivesTheSameBody) {
  ConfigRecord c = changed_config();
  store_.put(kMainKey, "Mine", &c, kConfigSize);
  std::string p = path("Rain.kvp");
  ASSERT_EQ(exportPreset(store_, "Mine", p.c_str()), ExportResult::kWritten);
  EXPECT_EQ(import_preset_file(store_, prompts_, p.c_str()), 1);
  ASSERT_EQ(prompts_.proposals.size(), 1u);
  // The proposed name is the file's own name without its folder and without ".kvp". For example,
  // "<tmp>kp_Test_Rain.kvp" gives "kp_Test_Rain".
  EXPECT_EQ(prompts_.proposals[0], prefix_.substr(dir_.size()) + "_Rain");
  EXPECT_TRUE(prompts_.errors.empty());
  // A file written by this program carries kProgramVersion, so no version question is asked.
  EXPECT_TRUE(prompts_.versions.empty());
  const MemoryStore::Value* v = store_.find(kMainKey, prompts_.proposals[0].c_str());
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->data, bytes_of(&c, kConfigSize));
}

// Each damaged image gives exactly one error, never asks for a name and stores nothing. The cuts
// land inside fixed fields: 20 falls inside the 38-byte text, 40 inside the version, 44 inside the
// length, 50 inside the reserved words, and 754 inside a body declared as kConfigSize bytes.
TEST_F(PresetFiles, DamagedFilesAreRefusedWithTheirMessage) {
  const Bytes good = file_image(bytes_of(&kDefaultConfig, kConfigSize));
  auto cut = [&](size_t n) { return Bytes(good.begin(), good.begin() + n); };
  Bytes no_nul = good;
  no_nul[37] = 'X';
  Bytes wrong_magic = good;
  wrong_magic[0] = 't';
  // Both oversized declarations sit over a real 16-byte body, yet they give kTextBodyTooLarge
  // rather than kTextDamagedFile.
  Bytes huge = file_image(Bytes(16, 1), kProgramVersion, 0xFFFFFFFFu);
  Bytes over_buffer = file_image(Bytes(16, 1), kProgramVersion, kMaxPresetBody + 1);
  const Bytes empty, c20 = cut(20), c40 = cut(40), c44 = cut(44), c50 = cut(50),
                     c754 = cut(54 + 700);

  struct Case {
    const char* what;
    const Bytes* data;  // null: no such file
    unsigned message;
  } cases[] = {
      {"missing", nullptr, kTextCannotOpen},
      {"empty", &empty, kTextNotPresetFile},
      {"half a header text", &c20, kTextNotPresetFile},
      {"header text without its NUL", &no_nul, kTextNotPresetFile},
      {"other header text", &wrong_magic, kTextNotPresetFile},
      {"ends in the version", &c40, kTextDamagedFile},
      {"ends in the length", &c44, kTextDamagedFile},
      {"ends in the reserved words", &c50, kTextDamagedFile},
      {"ends in the body", &c754, kTextDamagedFile},
      {"declares 4 GB", &huge, kTextBodyTooLarge},
      {"declares more than the buffer", &over_buffer, kTextBodyTooLarge},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPrompts prompts;
    // Each written case gets its own file; the missing case's path is registered but never
    // written.
    std::string p = c.data ? write_file(("bad" + std::to_string(n++) + ".kvp").c_str(), *c.data)
                           : path("missing.kvp");
    EXPECT_EQ(import_preset_file(store_, prompts, p.c_str()), 0);
    EXPECT_EQ(prompts.errors, std::vector<unsigned>{c.message});
    EXPECT_TRUE(prompts.proposals.empty()) << "asked for a name";
    // store_ is shared by every case and must still be empty after all of them.
    EXPECT_EQ(names(store_), std::vector<std::string>{});
  }
}

TEST_F(PresetFiles, ADirectoryCannotBeImported) {
  std::string d = dir_;
  while (d.size() > 1 && (d.back() == '/' || d.back() == '\\')) d.pop_back();
  EXPECT_EQ(import_preset_file(store_, prompts_, d.c_str()), 0);
  EXPECT_EQ(prompts_.errors, std::vector<unsigned>{kTextCannotOpen});
  EXPECT_EQ(import_preset_file(store_, prompts_, ""), 0);
  EXPECT_EQ(names(store_), std::vector<std::string>{});
}

// A file from version 0.61 asks the version question, and a 1000-byte body asks the longer-body
// question. Answering No stores nothing and returns 0 without an error message. A 600-byte body
// asks nothing and is stored at its own length.
TEST_F(PresetFiles, QuestionsDecideTheImport) {
  const ConfigRecord c = changed_config();
  Bytes long_body = bytes_of(&c, kConfigSize);
  long_body.resize(1000, 0x5A);
  const Bytes older = file_image(bytes_of(&c, kConfigSize), 0.61f);
  const Bytes longer = file_image(long_body);
  const Bytes short_body = file_image(bytes_of(&c, 600));

  struct Case {
    const char* what;
    const Bytes* file;
    bool yes;
    int want;
    size_t stored;  // body length stored, 0 = none
  } cases[] = {
      {"older version, Yes", &older, true, 1, kConfigSize},
      {"older version, No", &older, false, 0, 0},
      {"1000-byte body, Yes", &longer, true, 1, 1000},
      {"1000-byte body, No", &longer, false, 0, 0},
      {"600-byte body asks nothing", &short_body, false, 1, 600},
  };
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    MemoryStore store;
    ScriptedPrompts prompts;
    prompts.yes_version = prompts.yes_longer = k.yes;
    prompts.typed = "Imported";
    std::string p = write_file(("q" + std::to_string(n++) + ".kvp").c_str(), *k.file);
    EXPECT_EQ(import_preset_file(store, prompts, p.c_str()), k.want);
    EXPECT_TRUE(prompts.errors.empty());
    const MemoryStore::Value* v = store.find(kMainKey, "Imported");
    if (!k.stored) {
      EXPECT_EQ(v, nullptr);
      continue;
    }
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->data.size(), k.stored);
    // The stored bytes must equal the file's bytes after the header.
    EXPECT_EQ(0, std::memcmp(v->data.data(), k.file->data() + kPresetHeaderSize, k.stored));
  }

  ScriptedPrompts asked;
  asked.typed = "Old";
  MemoryStore store;
  ASSERT_EQ(import_preset_file(store, asked, write_file("old.kvp", older).c_str()), 1);
  // The question gets the file's 0.61 and then the program's 0.62. A body of exactly kConfigSize
  // bytes raises no longer-body question.
  EXPECT_EQ(asked.versions, (std::vector<float>{0.61f, 0.62f}));
  EXPECT_TRUE(asked.longer.empty());
}

TEST_F(PresetFiles, CancelledNameOrFailedStoreIsNotADoneImport) {
  const Bytes good = file_image(bytes_of(&kDefaultConfig, kConfigSize));
  std::string p = write_file("Night.kvp", good);

  prompts_.ok_name = false;
  // A cancelled name counts as no import and leaves the store empty.
  EXPECT_EQ(import_preset_file(store_, prompts_, p.c_str()), 0);
  EXPECT_EQ(names(store_), std::vector<std::string>{});

  ScriptedPrompts failing;
  store_.failWrites(true);
  EXPECT_EQ(import_preset_file(store_, failing, p.c_str()), 0);
  EXPECT_EQ(failing.errors, std::vector<unsigned>{kTextCannotStore});

  // A name longer than a list row is not stored: its row could not stand for it.
  store_.failWrites(false);
  ScriptedPrompts wordy;
  wordy.typed.assign(kPresetNameMax + 1, 'w');
  EXPECT_EQ(import_preset_file(store_, wordy, p.c_str()), 0);
  EXPECT_EQ(wordy.errors, std::vector<unsigned>{kTextCannotStore});
  EXPECT_EQ(names(store_), std::vector<std::string>{});
}

TEST_F(PresetFiles, ImportedShortBodyActivatesOverTheDefaults) {
  const ConfigRecord c = changed_config();
  // The file's body holds only the first 600 bytes of c.
  std::string p = write_file("short.kvp", file_image(bytes_of(&c, 600)));
  prompts_.typed = "Short";
  store_.put(kMainKey, kDefaultPresetName, &kDefaultConfig, kConfigSize);
  ASSERT_EQ(import_preset_file(store_, prompts_, p.c_str()), 1);
  ConfigRecord config = kDefaultConfig;
  config.color_variance = 0.9f;
  ASSERT_EQ(activatePreset(store_, "Short", config), ActivateResult::kActivated);
  EXPECT_EQ(int(config.columns), 123);
  // color_variance lies past the first 600 bytes, so it comes from the default preset, not from
  // c's 0.25 or the 0.9 set in config.
  EXPECT_EQ(float(config.color_variance), float(kDefaultConfig.color_variance));
}

}  // namespace
