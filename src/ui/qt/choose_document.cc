/*
 * Shows a modal Qt dialog for one existing file and returns its path as UTF-8, or nothing on
 * cancel.
 */
#include "ui/qt/choose_document.h"

#include <QFileDialog>
#include <QStringList>

#include "ui/frm_rev_choice.h"

namespace ui::qt {

std::optional<std::string> ChooseDocument(const std::string& folder) {
  QFileDialog dialog(nullptr,
                     QString::fromLatin1(FrmRevChoice::kCredit) + QStringLiteral(": a document with tracked changes"),
                     QString::fromStdString(folder));
  dialog.setObjectName(QStringLiteral("chooseDocument"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // The second filter lets the user pick a file of any type, so callers cannot count on the
  // extension.
  dialog.setNameFilters({QStringLiteral("Documents (*.docx *.docm *.dotx *.dotm *.odt *.ott *.fodt *.doc *.rtf)"),
                         QStringLiteral("All files (*)")});
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return files.front().toStdString();
}

}  // namespace ui::qt
