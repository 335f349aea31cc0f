// libFuzzer entry point, built once per target: FUZZ_TARGET names the function of targets.h it
// calls on each input and FUZZ_NAME the target (fuzz/CMakeLists.txt sets both). What the function
// reports stops the fuzzer as a crash, and the input is kept.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "targets.h"

#if !defined(FUZZ_TARGET) || !defined(FUZZ_NAME)
#error "fuzz_main.cc is built with FUZZ_TARGET (a function of targets.h) and FUZZ_NAME defined"
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string broken = fuzz::FUZZ_TARGET(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!broken.empty()) {
    std::fprintf(stderr, "%s: %s\n", FUZZ_NAME, broken.c_str());
    __builtin_trap();
  }
  return 0;
}
