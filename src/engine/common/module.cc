/*
 * Turns a module's file name into a path derived from the running executable and opens it with
 * dlopen, trying the executable's own folder before the configured one.
 */
#include "engine/common/module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace engine {

std::string ModuleFolder() { return MIRABEND_MODULE_RELDIR; }

void* LoadModule(const std::string& name, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The program's own file, not a path the environment gives: only modules installed with the
  // program are ever loaded.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) {
    error = "cannot find the program's folder: " + ec.message();
    return nullptr;
  }
  const fs::path dir = exe.parent_path();
  error.clear();
  for (const fs::path& candidate : {dir / name, (dir / ModuleFolder() / name).lexically_normal()}) {
    // Only a candidate that is not found leads on to the second folder; one that is there but
    // fails to open ends the search, so that the caller gets its dlerror text.
    if (!fs::exists(candidate, ec)) continue;
    if (void* handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
    const char* why = ::dlerror();
    error = candidate.string() + ": " + (why ? why : "cannot be loaded");
    return nullptr;
  }
  error = name + ": not installed beside " + exe.string() + " nor in " + (dir / ModuleFolder()).lexically_normal().string();
  return nullptr;
}

}  // namespace engine
