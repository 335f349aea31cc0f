// libFuzzer entry point: fuzz::OdfReadTarget (targets.h) on each input; what it reports stops the
// fuzzer as a crash, and the input is kept.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string broken = fuzz::OdfReadTarget(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!broken.empty()) {
    std::fprintf(stderr, "odf_read: %s\n", broken.c_str());
    __builtin_trap();
  }
  return 0;
}
