// The entry point of mirabend-libreoffice.so.
#include "host/libreoffice/module.h"

extern "C" host::libreoffice::Office* mirabend_libreoffice_attach(const std::string& pipe) {
  return host::libreoffice::Office::Attach(pipe).release();
}
