#pragma once
// Parts of the program that pull in large libraries (the dialogs' toolkit, the print system's
// client) are built as modules of their own and loaded only when a run needs them, so that a
// run without them does not pay for loading those libraries.

#include <string>

namespace engine {

// The module file `name` ("mirabend-print.so"), looked up beside the program and then in the
// program's library folder (as installed: LIBDIR/mirabend), loaded once; its handle for
// dlsym, or null with `error` set to why it could not be loaded.
void* LoadModule(const std::string& name, std::string& error);

// The folder the program's modules are looked up in after its own folder, relative to it.
std::string ModuleFolder();

}  // namespace engine
