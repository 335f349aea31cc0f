/*
 * Turns a command-line argument into a path: plain text passes through unchanged, while a file:
 * URI loses its host, query and fragment before its escapes are decoded, and each refusal returns
 * nullopt with the reason in `error`.
 */
#include "app/file_uri.h"

#include <unistd.h>

#include <climits>

namespace app {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `prefix` must be in lower case, since only the letters of `text` are folded, by setting bit
// 0x20: F (0x46) becomes f (0x66), and a colon already has the bit.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if ((text[i] | 0x20) != prefix[i]) return false;
  return true;
}

bool IsThisMachine(std::string_view host) {
  if (host.empty() || host == "localhost") return true;
  char name[HOST_NAME_MAX + 1] = {};
  return ::gethostname(name, sizeof name) == 0 && host == name;
}

}  // namespace

std::optional<std::string> PathOfArgument(std::string_view argument, std::string& error) {
  if (!StartsWithNoCase(argument, "file:")) return std::string(argument);
  std::string_view rest = argument.substr(5);
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    const std::size_t slash = rest.find('/');
    const std::string_view host = rest.substr(0, slash);
    if (!IsThisMachine(host)) {
      error = "the URI names another machine (" + std::string(host) + "); only local files can be opened";
      return std::nullopt;
    }
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  }
  // A query or fragment names no part of a file (an escaped ? or # is part of the name).
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest.empty() || rest.front() != '/') {
    error = "the URI names no absolute path";
    return std::nullopt;
  }
  std::string path;
  path.reserve(rest.size());
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      path += rest[i];
      continue;
    }
    // Both digits must lie inside the text, so an escape cut short at the end, such as %4, is
    // refused without reading past it.
    const int hi = i + 2 < rest.size() ? HexValue(rest[i + 1]) : -1;
    const int lo = i + 2 < rest.size() ? HexValue(rest[i + 2]) : -1;
    if (hi < 0 || lo < 0) {
      error = "the URI has a bad %-escape";
      return std::nullopt;
    }
    const char c = static_cast<char>(hi * 16 + lo);
    if (c == '\0') {
      error = "the URI encodes a NUL character";
      return std::nullopt;
    }
    path += c;
    i += 2;
  }
  return path;
}

}  // namespace app
