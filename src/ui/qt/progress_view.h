#pragma once
// The small window that shows a long run's progress between the dialog and the message window:
// what is being done, the count and a bar (a busy bar when there is no count).

#include <QDialog>
#include <cstdint>
#include <string>

class QLabel;
class QProgressBar;

namespace ui::qt {

class ProgressView : public QDialog {
  Q_OBJECT

 public:
  explicit ProgressView(QWidget* parent = nullptr);

  // "Revision 120 of 40,000" and the bar at 120 of 40,000; `total` 0: `what` alone, busy bar.
  void Show(const std::string& what, std::int32_t done, std::int32_t total);
  QString Text() const;

 protected:
  // The work cannot be stopped from here: closing and Esc do nothing.
  void reject() override {}

 private:
  QLabel* label_;
  QProgressBar* bar_;
};

}  // namespace ui::qt
