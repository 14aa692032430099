// One libFuzzer target: KP_FUZZ_TARGET names the harness body (tests/fuzz/CMakeLists.txt).
#include "tests/fuzz/harnesses.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return kpfuzz::KP_FUZZ_TARGET(data, size);
}
