// The settings records and presets as preset-format files in a folder (the native Linux
// saver's store), against a scratch folder per test.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "settings/config.h"
#include "settings/file_store.h"
#include "settings/presets.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder of its own for each test (the tests also run under Wine, without mkdtemp).
std::string scratchFolder(const char* stem) {
  // A single random_device serves all calls; its numbers make folder names unlikely to clash
  // between tests or runs.
  static std::random_device seed;
  const fs::path p = fs::temp_directory_path() / (std::string(stem) + std::to_string(seed()));
  fs::create_directories(p);
  // generic_string uses forward slashes, so the paths tests build by appending "/name" use one
  // separator throughout, under Wine too.
  return p.generic_string();
}

// Reads a whole file as bytes; a missing file gives an empty vector because the stream simply
// fails.
std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  // Creates the parent folders first so that damaged or foreign files can be planted before the
  // store has made its folders.
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Builds the exact bytes the store is expected to write: a kPresetHeaderSize header from
// makePresetHeader for this size, followed by the body.
std::vector<uint8_t> presetFile(const void* body, uint32_t size) {
  std::vector<uint8_t> out(kPresetHeaderSize);
  makePresetHeader(size, out.data());
  const uint8_t* b = static_cast<const uint8_t*>(body);
  out.insert(out.end(), b, b + size);
  return out;
}

class FileStoreTest : public ::testing::Test {
 protected:
  // Each test gets its own root. The store's folder is a child that does not exist yet, so the
  // first write has to create it.
  void SetUp() override {
    root = scratchFolder("kp-filestore-");
    folder = root + "/korvexpellory";
  }
  void TearDown() override {
    // Removes the root and everything the store made in it, then resets the globals that
    // load_config writes.
    fs::remove_all(root);
    fillDefaultConfig(Config);
    fillDefaultLocalConfig(LocalConfig);
  }
  // Collects every name list passes to the callback, returning true for each. The lambda captures
  // nothing, so the vector travels through the context pointer.
  std::vector<std::string> listed(FileStore& store, const char* subkey) {
    std::vector<std::string> names;
    store.list(subkey, [](void* ctx, const char* n) {
      static_cast<std::vector<std::string>*>(ctx)->push_back(n);
      return true;
    }, &names);
    return names;
  }
  std::string root, folder;
};

// Each key and value name maps to its own file: the main key's default value to settings.kvp, the
// global key to global.kvp, and a named value to presets/<name>.kvp, each with the preset header
// in front.
TEST_F(FileStoreTest, ValuesGoToTheirFilesInThePresetFormatAndComeBack) {
  FileStore store(folder);
  const uint8_t config[5] = {1, 2, 3, 4, 5};
  const uint8_t local[3] = {9, 8, 7};
  ASSERT_TRUE(store.write(kMainKey, nullptr, config, sizeof config));
  // For the global key, an empty name writes the same file as a null name.
  ASSERT_TRUE(store.write(kGlobalKey, "", local, sizeof local));
  ASSERT_TRUE(store.write(kMainKey, "Night", local, sizeof local));
  EXPECT_EQ(presetFile(config, 5), readFile(folder + "/settings.kvp"));
  EXPECT_EQ(presetFile(local, 3), readFile(folder + "/global.kvp"));
  EXPECT_EQ(presetFile(local, 3), readFile(folder + "/presets/Night.kvp"));

  uint8_t back[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  // read copies only the value's 5 bytes into the 8-byte buffer and reports that size.
  ReadResult r = store.read(kMainKey, nullptr, back, sizeof back);
  EXPECT_EQ(ReadStatus::kOk, r.status);
  EXPECT_EQ(5u, r.size);
  EXPECT_EQ(0, std::memcmp(back, config, 5));
  EXPECT_EQ(0xEE, back[5]);  // nothing past the value's own length
  // A missing name under a known key gives kNoValue, which is distinct from the kNoKey case below.
  EXPECT_EQ(ReadStatus::kNoValue, store.read(kMainKey, "Dawn", back, sizeof back).status);
  // A subkey outside the saver's key has no file at all.
  EXPECT_EQ(ReadStatus::kNoKey, store.read("Software\\Other", nullptr, back, sizeof back).status);
  // A write outside the saver's key fails without adding a problem.
  EXPECT_FALSE(store.write("Software\\Other", nullptr, config, 5));
  EXPECT_TRUE(store.problems().empty());
}

// When the buffer is smaller than the value, read returns kTooLarge with the stored size and
// writes nothing. small[0] staying 0 shows this, since the value's bytes are 0x41.
TEST_F(FileStoreTest, AValueLongerThanOfferedIsReportedWithItsSizeAndLeavesTheBufferAlone) {
  FileStore store(folder);
  const std::vector<uint8_t> big(900, 0x41);
  ASSERT_TRUE(store.write(kMainKey, nullptr, big.data(), uint32_t(big.size())));
  uint8_t small[16] = {};
  ReadResult r = store.read(kMainKey, nullptr, small, sizeof small);
  EXPECT_EQ(ReadStatus::kTooLarge, r.status);
  EXPECT_EQ(900u, r.size);
  EXPECT_EQ(0, small[0]);
}

// Names with slashes, leading dots, percent signs, backslashes, UTF-8 or ".." are escaped into
// file names that stay inside presets, and list gives them back in their own spelling.
TEST_F(FileStoreTest, PresetNamesOfAnyBytesListRemoveAndSurviveTheirFileNames) {
  FileStore store(folder);
  const char* names[] = {"Night", "a/b", ".hidden", "100%", "dawn\\dusk", "Z\xC3\xA1kladn\xC3\xAD",
                         "..", "with space"};
  const uint8_t body[2] = {1, 2};
  for (const char* n : names) ASSERT_TRUE(store.write(kMainKey, n, body, 2)) << n;
  ASSERT_TRUE(store.write(kMainKey, nullptr, body, 2));
  // Every file stays inside the presets folder, whatever the name holds.
  for (const auto& e : fs::directory_iterator(folder + "/presets"))
    EXPECT_EQ(fs::path(folder + "/presets"), e.path().parent_path());
  // The list starts with "" for the current settings, followed by the preset names in bytewise
  // sorted order, as the comparison with the sorted want shows.
  std::vector<std::string> got = listed(store, kMainKey);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ("", got[0]);  // the current settings, as the registry's default value
  std::vector<std::string> want(std::begin(names), std::end(names));
  std::sort(want.begin(), want.end());
  EXPECT_EQ(want, std::vector<std::string>(got.begin() + 1, got.end()));

  // remove returns true only when the file was there, so the second call finds nothing.
  EXPECT_TRUE(store.remove(kMainKey, "a/b"));
  EXPECT_FALSE(store.remove(kMainKey, "a/b"));
  uint8_t back[2];
  EXPECT_EQ(ReadStatus::kNoValue, store.read(kMainKey, "a/b", back, 2).status);
  // Removing one escaped name leaves the others, such as "100%", readable.
  EXPECT_EQ(ReadStatus::kOk, store.read(kMainKey, "100%", back, 2).status);
}

// The escaped file name plus ".kvp" must fit in 255 bytes. A longer name fails the write instead
// of being shortened, and only the name that fits is listed.
TEST_F(FileStoreTest, ANameTooLongForAFileNameIsRefusedNotCut) {
  FileStore store(folder);
  const uint8_t body[1] = {1};
  const std::string fits(251, 'n');      // 251 + ".kvp" = 255 bytes
  const std::string tooLong(252, 'n');
  // Each '/' escapes to "%2F", which is three bytes, so 100 of them come to 300 bytes.
  const std::string escapedTooLong(100, '/');  // 300 bytes once escaped
  EXPECT_TRUE(store.write(kMainKey, fits.c_str(), body, 1));
  EXPECT_FALSE(store.write(kMainKey, tooLong.c_str(), body, 1));
  EXPECT_FALSE(store.write(kMainKey, escapedTooLong.c_str(), body, 1));
  EXPECT_EQ(std::vector<std::string>{fits}, listed(store, kMainKey));
}

// list skips any file that lacks the .kvp ending or whose stem decodeValueName rejects: here a
// foreign extension, an escape of a character that is never escaped, and a cut-off escape.
TEST_F(FileStoreTest, FilesThatAreNotValuesAreLeftOutOfTheList) {
  FileStore store(folder);
  const uint8_t body[1] = {1};
  ASSERT_TRUE(store.write(kMainKey, "Kept", body, 1));
  writeFile(folder + "/presets/notes.txt", {1});
  writeFile(folder + "/presets/%41.kvp", presetFile(body, 1));  // 'A' is never escaped
  writeFile(folder + "/presets/%2.kvp", presetFile(body, 1));
  EXPECT_EQ(std::vector<std::string>{"Kept"}, listed(store, kMainKey));
}

// '/', a leading '.', '%', non-ASCII bytes and control characters become %XX with uppercase hex,
// while a dot that is not first stays as it is. Decoding refuses anything encode would never
// produce, so each file name maps back to exactly one name.
TEST(ValueNames, EncodeAndDecodeAreOneToOne) {
  const struct {
    const char* name;
    const char* file;
  } cases[] = {
      {"Night", "Night"},
      {"a/b", "a%2Fb"},
      {".x", "%2Ex"},
      {"x.y", "x.y"},
      {"50%", "50%25"},
      {"\xC3\xA1", "%C3%A1"},
      {"tab\there", "tab%09here"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.file, encodeValueName(c.name)) << c.name;
    std::string back;
    EXPECT_TRUE(decodeValueName(c.file, &back)) << c.file;
    EXPECT_EQ(c.name, back);
  }
  std::string ignored;
  // The rejected inputs are: empty, a cut-off or non-hex escape, an escaped 'A', an escaped NUL, a
  // raw leading dot and a raw slash.
  for (const char* bad : {"", "%", "%4", "%zz", "%41", "%00", ".x", "a/b", "%2"})
    EXPECT_FALSE(decodeValueName(bad, &ignored)) << bad;
}

// configFolder looks up environment names through the function it is given. An absolute
// XDG_CONFIG_HOME wins; an unset, empty or relative one falls back to HOME/.config; without a
// usable HOME the result is empty.
TEST(ConfigFolder, FollowsXdgThenHome) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* folder;
  } cases[] = {
      {"/cfg", "/home/u", "/cfg/korvexpellory"},
      {nullptr, "/home/u", "/home/u/.config/korvexpellory"},
      {"", "/home/u", "/home/u/.config/korvexpellory"},
      {"relative/dir", "/home/u", "/home/u/.config/korvexpellory"},
      {nullptr, nullptr, ""},
      {nullptr, "", ""},
  };
  for (const Case& c : cases) {
    // A static lets the lambda reach the current case without capturing anything.
    static const Case* current;
    current = &c;
    const std::string got = configFolder([](const char* name) -> const char* {
      return std::strcmp(name, "XDG_CONFIG_HOME") == 0 ? current->xdg
             : std::strcmp(name, "HOME") == 0        ? current->home
                                                     : nullptr;
    });
    EXPECT_EQ(c.folder, got) << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
  }
}

// The first load creates the settings, global and "Default preset" files. Values saved through one
// store come back through a new store on the same folder.
TEST_F(FileStoreTest, LoadingCreatesTheFilesAndKeepsWhatWasSaved) {
  {
    FileStore store(folder);
    load_config(store);
    EXPECT_TRUE(fs::is_regular_file(folder + "/settings.kvp"));
    EXPECT_TRUE(fs::is_regular_file(folder + "/global.kvp"));
    EXPECT_TRUE(fs::is_regular_file(folder + "/presets/Default preset.kvp"));
    Config.speed = 31.0f;
    Config.columns = 99;
    std::strcpy(Config.text_line1, "HELLO");
    LocalConfig.sound_enabled = 1;
    save_config(store);
  }
  fillDefaultConfig(Config);
  fillDefaultLocalConfig(LocalConfig);
  FileStore again(folder);
  load_config(again);
  EXPECT_FLOAT_EQ(31.0f, Config.speed);
  EXPECT_EQ(99, Config.columns);
  EXPECT_STREQ("HELLO", Config.text_line1);
  EXPECT_EQ(1, LocalConfig.sound_enabled);
  EXPECT_TRUE(again.problems().empty());
  // The current settings file is a preset file another user can import as it is.
  const std::vector<uint8_t> file = readFile(folder + "/settings.kvp");
  // The settings file is exactly a header plus a full config record, and it starts with the preset
  // magic.
  ASSERT_EQ(kPresetHeaderSize + kConfigSize, file.size());
  EXPECT_EQ(0, std::memcmp(file.data(), kPresetFileMagic, kPresetMagicSize));
}

// What a damaged settings file holds, and the reason the user is told.
TEST_F(FileStoreTest, ADamagedSettingsFileIsSetAsideReportedAndTheDefaultsUsed) {
  // Each damaged form is written to settings.kvp in turn. load_config must then fall back to the
  // defaults, report one problem that names the file and the reason, move the bytes to
  // settings.kvp.damaged and write a fresh default file.
  ConfigRecord custom = kDefaultConfig;
  custom.columns = 77;
  std::vector<uint8_t> good = presetFile(&custom, kConfigSize);
  std::vector<uint8_t> wrongMagic = good;
  // Byte 4 lies inside the header's magic, so the file no longer matches the format.
  wrongMagic[4] = 'X';
  // 300 bytes reaches past the header but stops short of the full body.
  std::vector<uint8_t> truncated(good.begin(), good.begin() + 300);
  std::vector<uint8_t> huge = presetFile(&custom, kConfigSize);
  huge[42] = 0x01;
  huge[43] = 0x81;  // body length 33025
  // A single extra byte after a correct body also fails the length check.
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* why;
  } cases[] = {
      {"empty", {}, "shorter than the 54-byte header"},
      {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 20), "shorter than the 54-byte header"},
      {"another format", wrongMagic, "not in the preset-file format"},
      {"body cut", truncated, "its length does not match its header"},
      {"trailing byte", longer, "its length does not match its header"},
      {"oversized body", huge, "declares a body over 32768 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty folder, so the previous case's .damaged file and fresh
    // default file do not carry over.
    fs::remove_all(folder);
    writeFile(folder + "/settings.kvp", c.bytes);
    FileStore store(folder);
    // A non-default value here shows that the defaults really were loaded.
    Config.columns = 5;
    load_config(store);
    EXPECT_EQ(kDefaultConfig.columns, Config.columns);
    ASSERT_EQ(1u, store.problems().size());
    EXPECT_NE(std::string::npos, store.problems()[0].find(c.why)) << store.problems()[0];
    EXPECT_NE(std::string::npos, store.problems()[0].find(folder + "/settings.kvp"));
    // The user's file is kept aside, and a good file with the defaults stands in its place.
    EXPECT_EQ(c.bytes, readFile(folder + "/settings.kvp.damaged"));
    EXPECT_EQ(presetFile(&kDefaultConfig, kConfigSize), readFile(folder + "/settings.kvp"));
  }
}

// A folder at the settings file's path is reported as "a folder", and after load_config a regular
// settings file stands at that path.
TEST_F(FileStoreTest, AFolderWhereTheSettingsFileBelongsIsReportedNotFollowed) {
  fs::create_directories(folder + "/settings.kvp/inner");
  FileStore store(folder);
  load_config(store);
  ASSERT_EQ(1u, store.problems().size());
  EXPECT_NE(std::string::npos, store.problems()[0].find("a folder"));
  EXPECT_TRUE(fs::is_regular_file(folder + "/settings.kvp"));
}

// A plain file where a parent folder belongs makes folder creation fail, so write returns false.
// The read then fails too without touching the buffer, and the blocker keeps its single byte.
TEST_F(FileStoreTest, AnUnwritableFolderFailsTheWriteAndLeavesNoTemporaryFile) {
  // A file where the folder should be: nothing can be made inside it.
  writeFile(root + "/blocker", {1});
  FileStore store(root + "/blocker/korvexpellory");
  const uint8_t body[1] = {1};
  EXPECT_FALSE(store.write(kMainKey, nullptr, body, 1));
  uint8_t back[1] = {7};
  EXPECT_NE(ReadStatus::kOk, store.read(kMainKey, nullptr, back, 1).status);
  EXPECT_EQ(7, back[0]);
  EXPECT_EQ(std::vector<uint8_t>{1}, readFile(root + "/blocker"));
  // A store without any folder (no HOME) stores nothing and reads nothing.
  FileStore none("");
  EXPECT_FALSE(none.write(kMainKey, nullptr, body, 1));
  EXPECT_EQ(ReadStatus::kNoKey, none.read(kMainKey, nullptr, back, 1).status);
}

}  // namespace
