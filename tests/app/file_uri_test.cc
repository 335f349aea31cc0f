// FILE given as a file:// URI, as desktops pass it.

#include "app/file_uri.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each row pairs an argument with the path it must yield. An argument with no file: prefix comes
// back as it is, spaces included. Escapes become raw bytes, so %C3%A9 gives the two UTF-8 bytes of
// one letter. A bare # starts a fragment that is dropped, while %23 stays in the name, so the
// fragment has to be cut before the escapes are decoded.
TEST(FileUri, LocalUrisBecomePaths) {
  const struct {
    const char* argument;
    const char* path;
  } cases[] = {
      {"/home/a/contract.docx", "/home/a/contract.docx"},
      {"relative name.docx", "relative name.docx"},
      {"file:///home/a/contract.docx", "/home/a/contract.docx"},
      {"file:///home/a/Review%20copy%20%C3%A9t%C3%A9.docx", "/home/a/Review copy \xC3\xA9t\xC3\xA9.docx"},
      {"file://localhost/tmp/a.docx", "/tmp/a.docx"},
      {"FILE:///tmp/a.docx", "/tmp/a.docx"},
      {"file:/tmp/a.docx", "/tmp/a.docx"},
      {"file:///tmp/what%3F%23.docx", "/tmp/what?#.docx"},
      {"file:///tmp/a.docx#page=2", "/tmp/a.docx"},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto path = app::PathOfArgument(c.argument, error);
    // ASSERT rather than EXPECT, because the next line dereferences the optional.
    ASSERT_TRUE(path.has_value()) << c.argument << ": " << error;
    EXPECT_EQ(*path, c.path) << c.argument;
  }
}

TEST(FileUri, OthersAreRefusedWithTheReason) {
  const struct {
    const char* argument;
    const char* reason;
  } cases[] = {
      {"file://fileserver.example/share/a.docx", "another machine"},
      {"file:///tmp/a%00.docx", "NUL"},
      {"file:///tmp/a%2.docx", "bad %-escape"},
      {"file:///tmp/a%zz.docx", "bad %-escape"},
      {"file:relative.docx", "no absolute path"},
      {"file://", "no absolute path"},
  };
  for (const auto& c : cases) {
    std::string error;
    // A refusal is an empty optional plus a text in error; only a fragment of that text is
    // compared.
    EXPECT_FALSE(app::PathOfArgument(c.argument, error).has_value()) << c.argument;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.argument << ": " << error;
  }
}

}  // namespace
