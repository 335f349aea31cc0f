#pragma once
// The message window on screen: the text box and the two buttons of the form model, named as
// its controls. Clicks and the close box go to the model's procedures; the window follows the
// model's title, visibility, caret and repaints on every Sync.

#include <QDialog>
#include <map>
#include <string>

#include "ui/frm_text.h"

class QStyle;
class QTextEdit;

namespace ui::qt {

class TextView : public QDialog {
  Q_OBJECT

 public:
  explicit TextView(FrmText& form, QWidget* parent = nullptr);
  ~TextView() override;

  // Follows the form: title, text, caret and selection, visibility; repaints at once when the
  // form asked for a repaint since the last Sync.
  void Sync();
  QWidget* Widget(const std::string& name) const;
  double Dpi() const { return dpi_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // Esc presses the form's cancel button (Close).
  void reject() override;

 private:
  FrmText& form_;
  QStyle* style_;
  double dpi_;
  QTextEdit* text_ = nullptr;
  std::map<std::string, QWidget*> widgets_;
  int repaints_seen_ = 0;
  std::int32_t sel_start_seen_ = -1, sel_length_seen_ = -1;
};

}  // namespace ui::qt
