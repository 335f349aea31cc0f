#pragma once
// What the LibreOffice module (mirabend-libreoffice.so) exports to the program, which loads it
// only when it attaches to a running office (engine/common/module.h), so that a run on a file,
// --version and --help load none of the office's libraries, and the program starts on a
// machine without LibreOffice. Declared weak: a program that links the host itself (a test)
// finds it set; one that does not loads the module.

#include <memory>
#include <string>

#include "host/libreoffice/office.h"

extern "C" {
// Office::Attach(pipe), released to the caller; throws as it does.
host::libreoffice::Office* mirabend_libreoffice_attach(const std::string& pipe) __attribute__((weak));
}

#define MIRABEND_LIBREOFFICE_ATTACH_SYMBOL "mirabend_libreoffice_attach"

namespace host::libreoffice {

// Office::Attach(pipe) through the module, loaded on first use. nullptr with `why` set when the
// module cannot be loaded (no office installed: its libraries are missing), nullptr with `why`
// empty when nothing answers on the pipe. Throws OfficeGone as Attach does.
std::unique_ptr<Office> AttachThroughModule(const std::string& pipe, std::string& why);

}  // namespace host::libreoffice
