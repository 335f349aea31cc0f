/*
 * Finds the attach function once, in the program itself when it was linked in, else in the loaded
 * module, and hands what it returns to an owning pointer.
 */
#include <dlfcn.h>

#include "engine/common/module.h"
#include "host/libreoffice/module.h"

namespace host::libreoffice {

std::unique_ptr<Office> AttachThroughModule(const std::string& pipe, std::string& why) {
  using Attach = Office* (*)(const std::string&);
  static Attach attach = nullptr;
  static std::string error;
  if (!attach && mirabend_libreoffice_attach) attach = &mirabend_libreoffice_attach;
  // Once error holds text, later calls skip the load and report the same text.
  if (!attach && error.empty()) {
    if (void* module = engine::LoadModule("mirabend-libreoffice.so", error))
      if (!(attach = reinterpret_cast<Attach>(::dlsym(module, MIRABEND_LIBREOFFICE_ATTACH_SYMBOL))))
        error = "mirabend-libreoffice.so: " + std::string(MIRABEND_LIBREOFFICE_ATTACH_SYMBOL) + " is missing";
  }
  why = attach ? std::string() : error;
  return attach ? std::unique_ptr<Office>(attach(pipe)) : nullptr;
}

}  // namespace host::libreoffice
