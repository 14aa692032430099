// The table of fatal sites and the path every fatal stop takes.
#include "sys/fatal.h"

#include <cstdio>

#include "resources/resource.h"
#include "sys/testlog.h"

namespace sys {
namespace {

// An allocation that failed: the numbered box with its description and place.
constexpr FatalText allocation(int descriptionId, const char* file, int line,
                               const char* function) {
  return {kErrorNotEnoughMemory, descriptionId, file, line, function, nullptr, nullptr};
}

// A stop that shows nothing and ends with `code`.
constexpr FatalText silent(int code) { return {code, 0, nullptr, 0, nullptr, nullptr, nullptr}; }

// The file names, lines and functions below are fixed texts the error box has always
// shown for each site, beside the string id of its description. They are not source
// positions of this program and must not follow its code when it moves.
constexpr FatalText kFatalTexts[] = {
    /* kTracerCells */ allocation(IDS_TRACER_ALLOC, "eval", 89, "int Tracer::alloc()"),
    /* kPatternMemory */ allocation(IDS_PATTERN_ALLOC, "eval", 181, "int InitEvaluator()"),
    /* kBufferCells */ allocation(IDS_SUPPLEMENT_ALLOC, "buffer", 17, "Buffer::Buffer(int, int)"),
    /* kMotionBlurTextures */ allocation(IDS_MOTION_BLUR_ALLOC, "render", 275, "int InitRenderer(HWND, bool)"),
    /* kDejaVuMemory */ allocation(IDS_DEJAVU_ALLOC, "dejavu", 333, "int InitDejaVuModule()"),
    /* kBurstsMemory */ allocation(IDS_BURSTS_ALLOC, "bursts", 407, "int InitBurstsModule()"),
    /* kSmallBurstsAgeMap */ allocation(IDS_BURSTS_ALLOC, "smallb", 42, "int InitSmallBurstsModule()"),
    /* kSmallBurstsGlyphMap */ allocation(IDS_BURSTS_ALLOC, "smallb", 46, "int InitSmallBurstsModule()"),
    /* kDropsMemory */ allocation(IDS_DROPS_ALLOC, "drops", 104, "int InitDropsModule()"),
    /* kLightningMemory */ allocation(IDS_LIGHTNINGS_ALLOC, "lightning", 255, "int InitLightningModule()"),
    /* kSupermanMemory */ allocation(IDS_FLASH_ALLOC, "superman", 164, "int InitSupermanModule()"),
    /* kCrashState */ allocation(IDS_CRASH_ALLOC, "crash", 692, "int InitCrashModule()"),
    /* kCrashDarkness */ allocation(IDS_CRASH_ALLOC, "crash", 697, "int InitCrashModule()"),
    /* kWorkFanOut */ {kErrorInternal, IDS_WORK_QUEUE, "workgroup", 1,
                       "void sys::WorkGroup::start(ItemFn, void*, int, int)", nullptr, nullptr},
    // Shows nothing: the process just ends with the code.
    /* kEventCreate */ silent(1),
    /* kGlExtensionMissing */
    {1, 0, nullptr, 0, nullptr,
     "Major application error: Unavailable OpenGL extension function called directly.\n"
     "This may mean that your OpenGL extensions does not meet this application's "
     "requirements.\n\nUnable to continue...",
     "Oskel Engine"},
};
static_assert(sizeof kFatalTexts / sizeof kFatalTexts[0] == size_t(FatalSite::kCount),
              "one row for every fatal site");

// Reached from deep inside any module, which carry no context of the program's: the one
// reporter the wiring installs.
FatalReporter Reporter;

}  // namespace

const FatalText& fatalText(FatalSite site) {
  const int i = int(site);
  return kFatalTexts[i >= 0 && i < int(FatalSite::kCount) ? i : int(FatalSite::kWorkFanOut)];
}

void setFatalReporter(FatalReporter reporter) { Reporter = reporter; }

void fatal(FatalSite site, int code) {
  const FatalText& text = fatalText(site);
  if (code == 0) code = text.code;
  testlog::line("fatal site=%d code=%d", int(site), code);
  if (Reporter.show) Reporter.show(Reporter.context, code, text);
  terminate(code);
}

void formatFatalText(char* out, size_t size, const char* format, int code, const char* file,
                     int line, const char* function, const char* description) {
  if (!format || !format[0]) format = "Error: %d\n\nWhere:\n\t%s\n\t%d\n\t%s\n\nDescription:\n\n\t%s";
  std::snprintf(out, size, format, code, file ? file : "", line, function ? function : "",
                description ? description : "");
}

}  // namespace sys
