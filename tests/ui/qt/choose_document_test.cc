// The file chooser of a run started without a document: the document picked, or nothing on
// Cancel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "qt_app.h"
#include "ui/qt/choose_document.h"

namespace {

namespace fs = std::filesystem;

// Acts on the chooser once it is on screen.
void WhenShown(std::function<void(QFileDialog*)> act) {
  // The chooser blocks its caller, so the action is queued beforehand and runs from the chooser's
  // own event loop. Call WhenShown before ChooseDocument, or nothing would answer the dialog.
  QTimer::singleShot(0, [act] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    // Falls back to a search by object name when the active modal widget is not a QFileDialog.
    if (dialog == nullptr) {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "chooseDocument" && w->isVisible()) dialog = qobject_cast<QFileDialog*>(w);
    }
    ASSERT_NE(dialog, nullptr);
    act(dialog);
  });
}

TEST(ChooseDocument, GivesThePickedDocumentOrNothing) {
  qt_test::App();
  const fs::path dir = fs::temp_directory_path() / "mirabend-choose-test";
  fs::create_directories(dir);
  std::ofstream(dir / "contract.docx") << "x";

  WhenShown([&](QFileDialog* d) {
    EXPECT_EQ(d->objectName(), "chooseDocument");
    // The temporary directory may be reached through a symbolic link, so the expected path is made
    // canonical before comparing.
    EXPECT_EQ(fs::path(d->directory().absolutePath().toStdString()), fs::canonical(dir));
    EXPECT_TRUE(d->nameFilters().front().contains("*.docx"));
    EXPECT_TRUE(d->nameFilters().front().contains("*.odt"));
    d->selectFile(QString::fromStdString((dir / "contract.docx").string()));
    // QFileDialog::accept is protected; invoking it by name through the meta-object gets around
    // that.
    QMetaObject::invokeMethod(d, "accept");
  });
  const auto picked = ui::qt::ChooseDocument(dir.string());
  ASSERT_TRUE(picked.has_value());
  EXPECT_EQ(fs::canonical(*picked), fs::canonical(dir / "contract.docx"));

  WhenShown([](QFileDialog* d) { d->reject(); });
  EXPECT_FALSE(ui::qt::ChooseDocument(dir.string()).has_value());
  fs::remove_all(dir);
}

}  // namespace
