// The saver's own resources, read from the built program: string tables in English and
// Czech under the same ids, the texts the program shows verbatim, dialog 101, icon "A" and
// the sounds.
#include <windows.h>

#include <gtest/gtest.h>

#include "sound/wav.h"

#include <string>
#include <vector>

namespace {

// Exact language ids. FindResourceExW with these finds only the table in that language, so a
// missing Czech entry cannot be answered by the English one.
const WORD kEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
const WORD kCzech = MAKELANGID(LANG_CZECH, SUBLANG_DEFAULT);

// Loads the built program once, as a data file, so none of its code runs. KP_SAVER_PATH has its
// slashes turned into backslashes and "Z:" put in front. The handle is null if the load fails,
// which the tests assert against.
HMODULE saver() {
  static HMODULE h = [] {
    std::string p = "Z:";
    for (const char* c = KP_SAVER_PATH; *c; ++c) p += (*c == '/') ? '\\' : *c;
    return LoadLibraryExA(p.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  }();
  return h;
}

// The string of `id` in exactly that language, or false when the table lacks it.
bool stringIn(WORD lang, unsigned id, std::wstring* out) {
  // String tables are stored in blocks of 16 entries: the block is id / 16 + 1 and the entry is id
  // % 16. For example, id 1001 is entry 9 of block 63.
  HRSRC r = FindResourceExW(saver(), MAKEINTRESOURCEW(6) /* RT_STRING */, MAKEINTRESOURCEW(id / 16 + 1), lang);
  if (!r) return false;
  const WORD* p = static_cast<const WORD*>(LockResource(LoadResource(saver(), r)));
  const WORD* end = p + SizeofResource(saver(), r) / 2;
  // Each entry is a WORD length followed by that many UTF-16 units. Skipping an entry moves 1 +
  // length, and every step is checked against the resource's end.
  for (unsigned i = 0; i < id % 16; ++i) {
    if (p >= end) return false;
    p += 1 + *p;
  }
  // An entry of length zero is an empty slot, which counts as absent.
  if (p >= end || *p == 0) return false;
  // Entries carry no terminator, so the copy takes exactly the stored length.
  out->assign(reinterpret_cast<const wchar_t*>(p + 1), *p);
  return true;
}

// Turns each byte into one UTF-16 unit of the same value, which is enough for the ASCII texts
// compared here.
std::wstring widen(const char* s) {
  std::wstring w;
  while (*s) w += wchar_t(static_cast<unsigned char>(*s++));
  return w;
}

// The English texts must match byte for byte. The Czech ones only need to exist, apart from id
// 1001, whose Czech text is checked in full below.
TEST(Resources, QuotedTextsAreExactInEnglishAndTranslatedInCzech) {
  ASSERT_NE(saver(), nullptr);
  const struct { unsigned id; const char* text; } quoted[] = {
      {1001, "Invalid option passed."},
      {3001, "Default preset"},
      {9002, "FPS: %04d; MOUSE: %d; TRACERS: %d; TEXTURES: %d ***F12"},
      {9100, "Error: %d\n\nWhere:\n\t%s\n\t%d\n\t%s\n\nDescription:\n\n\t%s"},
      {9101, "Tracer buffer allocation error."},
      {9102, "Pattern memory (keep pattern functionality) allocation error."},
      {9103, "Supplement buffer allocation error."},
      {9104, "Motion Blur temporary allocation failed."},
      {9105, "DejaVu effect memory allocation failed."},
      {9106, "Bursts effect memory allocation failed."},
      {9107, "Drops effect memory allocation failed."},
      {9108, "Lightnings effect memory allocation failed."},
      {9109, "Flash effect memory allocation failed."},
      {9110, "Crash effect memory allocation failed."},
      {9301, "Preset name is required."},
      {9302, "Specified file cannot be open. Import cannot proceed."},
      {7206, "Preset activated"},
      {7207, "Preset '%s' is about to be removed."},
      {7208, "Please select a preset to be exported first."},
      {7118, "YES! Download %.2f and install..."},
      {7119, "ERROR! Try again..."},
      {7135, "This is the latest version :)"},
      {7402, "Default"},
      {7802, "Author details:"},
      {8701, "st"}, {8702, "nd"}, {8703, "rd"}, {8704, "th"}, {8711, "screen"},
      {8730, "Custom color..."}, {8731, "Contrast Green"}, {8732, "Light Blue"},
      {8733, "Dark Blue"}, {8734, "Bloody Red"}, {8735, "Golden"}, {8741, "White"},
      {8742, "Soft Blue"}, {7736, "Use desktop resolution"}, {7737, "Default"},
      {8818, "Vudaruvazov properties.\nThis options are local to this computer and thus not stored in presets."},
      {6131, "= only D key."},
  };
  for (auto q : quoted) {
    std::wstring en, cs;
    ASSERT_TRUE(stringIn(kEnglish, q.id, &en)) << q.id;
    EXPECT_EQ(en, widen(q.text)) << q.id;
    EXPECT_TRUE(stringIn(kCzech, q.id, &cs)) << q.id;
  }
  std::wstring cs;
  ASSERT_TRUE(stringIn(kCzech, 1001, &cs));
  EXPECT_EQ(cs, L"Byl zad\u00e1n neplatn\u00fd parametr.");
}

// Every id from 1000 to 9999 must be present in both languages or in neither.
TEST(Resources, BothLanguagesCarryTheSameIds) {
  int english = 0;
  for (unsigned id = 1000; id < 10000; ++id) {
    std::wstring en, cs;
    bool e = stringIn(kEnglish, id, &en), c = stringIn(kCzech, id, &cs);
    english += e;
    EXPECT_EQ(e, c) << id;
  }
  // If nothing could be read, every id would agree on "absent"; requiring over 200 English strings
  // rules that out.
  EXPECT_GT(english, 200);
}

// Dialog 101 must exist in both languages. The English template is then searched as raw UTF-16 for
// its caption and labels.
TEST(Resources, SavePresetDialogAndIcon) {
  for (WORD lang : {kEnglish, kCzech}) {
    HRSRC r = FindResourceExW(saver(), MAKEINTRESOURCEW(5) /* RT_DIALOG */, MAKEINTRESOURCEW(101), lang);
    ASSERT_NE(r, nullptr) << lang;
  }
  HRSRC r = FindResourceExW(saver(), MAKEINTRESOURCEW(5) /* RT_DIALOG */, MAKEINTRESOURCEW(101), kEnglish);
  const wchar_t* p = static_cast<const wchar_t*>(LockResource(LoadResource(saver(), r)));
  std::wstring all(p, SizeofResource(saver(), r) / 2);
  EXPECT_NE(all.find(L"The Korvex Pellory Screensaver: Save preset"), std::wstring::npos);
  EXPECT_NE(all.find(L"Preset name:"), std::wstring::npos);
  EXPECT_NE(all.find(L"Save"), std::wstring::npos);
  // The group icon named "A" is looked up without a language.
  EXPECT_NE(FindResourceW(saver(), L"A", MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */), nullptr);
}

// The sounds the mixer loads (type "WAV") and the two PlaySound clicks (type "WAVE") are
// all there and all readable by the program's own WAV reader.
TEST(Resources, EverySoundIsThereAndReadable) {
  ASSERT_NE(saver(), nullptr);
  const struct { int id; const wchar_t* type; } sounds[] = {
      {2000, L"WAV"}, {2001, L"WAV"}, {2002, L"WAV"}, {2003, L"WAV"}, {2004, L"WAV"},
      {2005, L"WAV"}, {2006, L"WAV"}, {2011, L"WAV"}, {2012, L"WAV"}, {2013, L"WAV"},
      {2014, L"WAV"}, {2015, L"WAV"}, {2016, L"WAV"}, {2021, L"WAVE"}, {2023, L"WAVE"}};
  // Each sound is found by its id and its type name. parseWav must return null for it, which the
  // test takes to mean the program's reader accepts the data.
  for (const auto& s : sounds) {
    HRSRC r = FindResourceW(saver(), MAKEINTRESOURCEW(s.id), s.type);
    ASSERT_NE(r, nullptr) << s.id;
    const void* p = LockResource(LoadResource(saver(), r));
    WavSample pcm;
    EXPECT_EQ(parseWav(static_cast<const uint8_t*>(p), SizeofResource(saver(), r), pcm), nullptr) << s.id;
  }
}

}  // namespace
