#pragma once
// UTF-8 strings to and from the office's OUString.

#include <rtl/ustring.hxx>

#include <string>

namespace host::libreoffice {

inline rtl::OUString ToOu(const std::string& s) {
  return rtl::OUString(s.data(), static_cast<sal_Int32>(s.size()), RTL_TEXTENCODING_UTF8);
}
inline std::string FromOu(const rtl::OUString& s) { return s.toUtf8().getStr(); }

}  // namespace host::libreoffice
