/*
 * Shows one line of text above a bar in a fixed-width window and refreshes both on each call of
 * Show. A hidden window is put on screen and centred; later calls change it in place. It runs no
 * event loop of its own, so the caller must let Qt process events for a change to be painted.
 */
#include "ui/qt/progress_view.h"

#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QVBoxLayout>

#include "ui/frm_rev_choice.h"
#include "ui/qt/look.h"

namespace ui::qt {

ProgressView::ProgressView(QWidget* parent) : QDialog(parent), label_(new QLabel(this)), bar_(new QProgressBar(this)) {
  setObjectName(QStringLiteral("progress"));
  setWindowTitle(QString::fromLatin1(FrmRevChoice::kCredit));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFont(MakeFont({"Tahoma", 8.25, false}));
  label_->setObjectName(QStringLiteral("progressText"));
  bar_->setObjectName(QStringLiteral("progressBar"));
  bar_->setTextVisible(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label_);
  layout->addWidget(bar_);
  setFixedWidth(ToPixels(240, LogicalDpi(this)));
  setAccessibleName(QStringLiteral("Progress"));
}

void ProgressView::Show(const std::string& what, std::int32_t done, std::int32_t total) {
  const QLocale locale;
  QString text = QString::fromStdString(what);
  if (total > 0) text += QStringLiteral(" %1 of %2").arg(locale.toString(done), locale.toString(total));
  if (label_->text() != text) label_->setText(text);
  label_->setAccessibleName(text);
  if (total > 0) {
    // The range goes first: QProgressBar ignores a value outside its range, so 120 would be lost
    // while the bar still ran from 0 to 100.
    bar_->setRange(0, total);
    bar_->setValue(done);
  } else {
    bar_->setRange(0, 0);
  }
  if (!isVisible()) {
    show();
    CentreOnScreen(this);
  }
}

QString ProgressView::Text() const { return label_->text(); }

}  // namespace ui::qt
