// Glimmora's command line: the input is the whole line as the system passes it (program
// name first, quoted or not); the part before the first NUL is the line.
#include <string>

#include "pixelfix/cmdline.h"
#include "tests/fuzz/harnesses.h"

namespace kpfuzz {

int cmdline_glimmora(const uint8_t* data, size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  for (bool installer : {false, isInstallerPath(line.c_str())}) {
    const SaverCommand c = parseSaverCommand(line.c_str(), installer);
    KP_FUZZ_CHECK(c.mode >= kModeNothing && c.mode <= kModeUninstall);
    KP_FUZZ_CHECK(c.windowRef >= kWindowNone && c.windowRef <= kWindowInvalid);
    // A handle is only ever a real, non-zero number.
    if (c.windowRef == kWindowHandle) KP_FUZZ_CHECK(c.window != 0);
    else KP_FUZZ_CHECK(c.window == 0);
    if (c.multiTest) KP_FUZZ_CHECK(c.mode == kModeSaver);
  }
  return 0;
}

}  // namespace kpfuzz
