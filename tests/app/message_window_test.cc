// The run with its windows (Qt, offscreen), as a desktop user meets it: Create pressed in the
// dialog, and what the message window then says of the result: where it went, why it could not
// be written, or that it could not be printed.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTextEdit>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/run_command.h"
#include "ui/qt/qt_app.h"
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const fs::path kExample = fs::path(MIRABEND_SOURCE_DIR) / "examples/services-agreement.docx";

struct Seen {
  std::vector<std::string> messages;  // the text of each message window, as it stood
  int status = -1;
  std::string err;
};

// Runs the tool with windows on `request`; a user presses `button` in the dialog and reads each
// message window.
Seen RunWithWindows(app::RunRequest request, const char* button = "cmdFind") {
  qt_test::App();
  Seen seen;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (QWidget* dialog = qt_test::ShownWindow("frmRevChoice")) {
      if (auto* b = dialog->findChild<QAbstractButton*>(button); b != nullptr && b->isVisible()) b->click();
    }
    // Each window anew: one message follows the other at once, so it is told by its text.
    if (QWidget* window = qt_test::ShownWindow("frmText")) {
      const std::string text = window->findChild<QTextEdit*>("txtText")->toPlainText().toStdString();
      if (seen.messages.empty() || seen.messages.back() != text) seen.messages.push_back(text);
    }
  });
  watch.start(20);
  request.no_open = true;
  int argc = 1;
  char name[] = "mirabend";
  char* argv[] = {name, nullptr};
  std::ostringstream out, err;
  seen.status = app::RunDocument(request, argc, argv, out, err);
  seen.err = err.str();
  return seen;
}

class MessageWindow : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("mirabend-message-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    fs::copy_file(kExample, dir_ / "a.docx", fs::copy_options::overwrite_existing);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(MessageWindow, NamesTheResultUnderTheFinalMessage) {
  app::RunRequest r;
  r.file = (dir_ / "a.docx").string();
  const Seen seen = RunWithWindows(r);
  EXPECT_EQ(seen.status, app::kExitResult) << seen.err;
  ASSERT_EQ(seen.messages.size(), 1u);
  EXPECT_EQ(seen.messages[0], "21 Revisions found\nResult: " + (dir_ / "a - revisions.docx").string());
}

TEST_F(MessageWindow, SaysWhyTheResultCouldNotBeWritten) {
  app::RunRequest r;
  r.file = (dir_ / "a.docx").string();
  r.output = (dir_ / "no-such-folder" / "out.docx").string();
  const Seen seen = RunWithWindows(r);
  EXPECT_EQ(seen.status, app::kExitBadInput);
  ASSERT_EQ(seen.messages.size(), 1u);
  EXPECT_EQ(seen.messages[0].rfind("21 Revisions found\nThe result could not be written: " + r.output, 0), 0u)
      << seen.messages[0];
  EXPECT_NE(seen.err.find("mirabend: the result could not be written"), std::string::npos) << seen.err;
}

TEST_F(MessageWindow, SaysThatThePrintFailedAndTheRunFails) {
  // A printing system that does not answer.
  ::setenv("CUPS_SERVER", (dir_ / "no-cups.sock").c_str(), 1);
  app::RunRequest r;
  r.file = (dir_ / "a.docx").string();
  const Seen seen = RunWithWindows(r, "cmdFindPrint");
  ::unsetenv("CUPS_SERVER");
  EXPECT_EQ(seen.status, app::kExitBadInput);
  ASSERT_EQ(seen.messages.size(), 2u);
  EXPECT_EQ(seen.messages[0].rfind("The document could not be printed: ", 0), 0u) << seen.messages[0];
  EXPECT_EQ(seen.messages[1], "21 Revisions found\nResult: " + (dir_ / "a - revisions.docx").string());
  EXPECT_NE(seen.err.find("mirabend: the result could not be printed"), std::string::npos) << seen.err;
}

}  // namespace
