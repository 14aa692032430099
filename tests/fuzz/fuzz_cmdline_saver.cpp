// The saver's command line: the input is the program path and its arguments, separated
// by NUL bytes, as the system's argument split hands them over.
#include <string>
#include <vector>

#include "shell/cmdline.h"
#include "tests/fuzz/harnesses.h"

namespace kpfuzz {

int cmdline_saver(const uint8_t* data, size_t size) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) parts.emplace_back();
    else parts.back().push_back(char(data[i]));
  }
  std::vector<const char*> args;
  for (size_t i = 1; i < parts.size(); ++i) args.push_back(parts[i].c_str());
  const CommandLine c = parseCommandLine(parts[0].c_str(), int(args.size()), args.data());
  KP_FUZZ_CHECK(c.mode == RunMode::Saver || c.mode == RunMode::Setup ||
                c.mode == RunMode::Preview || c.mode == RunMode::Import ||
                c.mode == RunMode::Invalid);
  // A preset path is one of the arguments themselves, never a copy or a stray pointer.
  if (c.presetPath) {
    KP_FUZZ_CHECK(c.mode == RunMode::Import);
    bool inside = false;
    for (size_t i = 1; i < parts.size(); ++i) {
      const char* a = parts[i].c_str();
      if (c.presetPath >= a && c.presetPath <= a + parts[i].size()) inside = true;
    }
    KP_FUZZ_CHECK(inside);
  }
  if (c.mode != RunMode::Setup) KP_FUZZ_CHECK(c.setupWindow == 0);
  if (c.mode != RunMode::Preview) KP_FUZZ_CHECK(c.previewWindow == 0);
  // The same arguments without a program path, and every argument alone as a handle.
  parseCommandLine(nullptr, int(args.size()), args.data());
  for (const char* a : args) parseHandle(a);
  return 0;
}

}  // namespace kpfuzz
