#pragma once
// The options dialog on screen: one Qt widget per control of the form model, named as the
// control, placed and coloured as the model says. Every user event goes to the model's event
// procedures; after each the widgets are redrawn from the model, which is the only state.

#include <QDialog>
#include <exception>
#include <map>
#include <string>

#include "ui/frm_rev_choice.h"

class QFrame;
class QStyle;

namespace ui::qt {

class RevChoiceView : public QDialog {
  Q_OBJECT

 public:
  explicit RevChoiceView(FrmRevChoice& form, QWidget* parent = nullptr);
  ~RevChoiceView() override;

  // Redraws title, captions, values, visibility and lblC from the form.
  void Sync();
  // The exception an event procedure ended the dialog with (EndProgram after Cancel or the
  // close box, host::Error when a button's Word call failed), or null.
  std::exception_ptr Failure() const { return failure_; }
  // True once the form has hidden itself or an event procedure failed; the dialog is done.
  bool Finished() const { return finished_; }
  // The widget of a control, by the control's name; nullptr when there is none.
  QWidget* Widget(const std::string& name) const;
  // The logical DPI the points were converted at.
  double Dpi() const { return dpi_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // Esc presses the form's cancel button, when it has one.
  void reject() override;

 private:
  void Build();
  void DressWindow();
  QWidget* MakeWidget(const Control& c, QFrame*& frame);
  void LinkLabelsToBoxes();
  void SetDefaultButton();
  void SetTabOrder();
  void SyncAccessible(QWidget* w, const Control& c);
  void Forward(EventKind kind, const std::string& control);
  template <typename F>
  void Run(F&& procedure);

  FrmRevChoice& form_;
  QStyle* style_;
  double dpi_;
  std::map<std::string, QWidget*> widgets_;
  std::map<QObject*, std::string> names_;
  QObject* pressed_ = nullptr;  // where the left button went down, for clicks on the empty areas
  std::exception_ptr failure_;
  bool finished_ = false;
};

}  // namespace ui::qt
