#include "ui/qt/rev_choice_view.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QShowEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcutEvent>
#include <QStyle>
#include <QStyleFactory>

#include "ui/qt/look.h"

namespace ui::qt {

namespace {

// An option button or check box answers a click anywhere on the control, not only on its
// indicator and text.
template <class Button>
class WholeAreaButton : public Button {
 public:
  using Button::Button;

 protected:
  bool hitButton(const QPoint& pos) const override { return this->rect().contains(pos); }
};

void SetTextIfChanged(QLabel* label, const QString& text) {
  if (label->text() != text) label->setText(text);
}
void SetTextIfChanged(QAbstractButton* button, const QString& text) {
  if (button->text() != text) button->setText(text);
}

}  // namespace

RevChoiceView::RevChoiceView(FrmRevChoice& form, QWidget* parent)
    : QDialog(parent), form_(form), style_(QStyleFactory::create(QStringLiteral("Fusion"))), dpi_(LogicalDpi(this)) {
  if (style_ != nullptr) style_->setParent(this);
  setObjectName(QStringLiteral("frmRevChoice"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(true);
  Build();
  Sync();
}

RevChoiceView::~RevChoiceView() = default;

void RevChoiceView::Build() {
  DressWindow();
  QFrame* frame = nullptr;
  for (Control* c : form_.All()) {
    QWidget* w = MakeWidget(*c, frame);
    if (w == nullptr) continue;
    Dress(w, style_, *c);
    w->setMouseTracking(true);  // every control reports the mouse moving over it
    QRect rect = ToPixels(c->geometry, dpi_);
    // Positions inside a frame count from the inside of its border.
    if (!c->parent.empty() && frame != nullptr) rect.translate(frame->contentsRect().topLeft());
    w->setGeometry(rect);
    w->installEventFilter(this);
    widgets_[c->Name()] = w;
    names_[w] = c->Name();
  }
  LinkLabelsToBoxes();
  SetDefaultButton();
  SetTabOrder();
  CentreOnScreen(this);
}

void RevChoiceView::DressWindow() {
  const FormLook& look = form_.Look();
  if (style_ != nullptr) setStyle(style_);
  setFont(MakeFont(look.font));
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, ToColor(look.background));
  palette.setColor(QPalette::WindowText, QGuiApplication::palette().color(QPalette::ButtonText));
  setPalette(palette);
  setAutoFillBackground(true);
  setMouseTracking(true);
  setFixedSize(ToPixels(look.client_width, dpi_), ToPixels(look.client_height, dpi_));
}

// The widget of one control, or null for a kind the dialog does not have; a frame becomes the
// parent of the option buttons after it.
QWidget* RevChoiceView::MakeWidget(const Control& control, QFrame*& frame) {
  const Control* c = &control;
  switch (c->Kind()) {
    case ControlKind::Label: {
      auto* label = new QLabel(this);
      label->setTextFormat(Qt::PlainText);
      label->setWordWrap(c->word_wrap);
      label->setAlignment(Qt::AlignTop | (c->align == TextAlign::Center ? Qt::AlignHCenter : Qt::AlignLeft));
      label->setFocusPolicy(Qt::NoFocus);
      return label;
    }
    case ControlKind::Frame: {
      frame = new QFrame(this);
      frame->setFrameStyle(QFrame::Box | QFrame::Plain);
      frame->setLineWidth(1);
      frame->setFocusPolicy(Qt::NoFocus);
      return frame;
    }
    case ControlKind::OptionButton: {
      auto* button = new WholeAreaButton<QRadioButton>(frame != nullptr ? static_cast<QWidget*>(frame) : this);
      button->setAutoExclusive(true);
      const std::string name = c->Name();
      connect(button, &QAbstractButton::clicked, this, [this, name] { Forward(EventKind::Click, name); });
      return button;
    }
    case ControlKind::CheckBox: {
      // Box only: the text is the label beside it.
      auto* box = new WholeAreaButton<QCheckBox>(this);
      const std::string name = c->Name();
      connect(box, &QAbstractButton::clicked, this, [this, name] { Forward(EventKind::Click, name); });
      return box;
    }
    case ControlKind::CommandButton: {
      auto* button = new QPushButton(this);
      const std::string name = c->Name();
      connect(button, &QAbstractButton::clicked, this, [this, name] { Forward(EventKind::Click, name); });
      return button;
    }
    case ControlKind::TextBox:
      return nullptr;  // the dialog has none
  }
  return nullptr;
}

// A label that names a box carries the box's letter: Alt and the letter operate the box.
void RevChoiceView::LinkLabelsToBoxes() {
  for (Control* c : form_.All()) {
    if (c->Kind() != ControlKind::Label || c->names.empty()) continue;
    static_cast<QLabel*>(widgets_.at(c->Name()))->setBuddy(widgets_.at(c->names));
  }
}

// Enter presses Create. Both Create buttons carry the default flag; the first in tab order
// is the one Enter reaches.
void RevChoiceView::SetDefaultButton() {
  for (const char* name : {"cmdFind", "cmdFindPrint"}) {
    Control* c = form_.Find(name);
    if (c != nullptr && c->default_button) {
      static_cast<QPushButton*>(widgets_.at(name))->setDefault(true);
      break;
    }
  }
}

// Tab order: the form's stops by index, the option buttons by theirs where the frame stands.
void RevChoiceView::SetTabOrder() {
  std::vector<Control*> top, inner;
  for (Control* c : form_.All()) {
    if (c->tab_index < 0 || c->Kind() == ControlKind::Label) continue;
    (c->parent.empty() ? top : inner).push_back(c);
  }
  auto by_index = [](const Control* a, const Control* b) { return a->tab_index < b->tab_index; };
  std::stable_sort(top.begin(), top.end(), by_index);
  std::stable_sort(inner.begin(), inner.end(), by_index);
  std::vector<QWidget*> chain;
  for (Control* c : top) {
    if (c->Kind() == ControlKind::Frame) {
      for (Control* b : inner)
        if (b->parent == c->Name()) chain.push_back(widgets_.at(b->Name()));
    } else {
      chain.push_back(widgets_.at(c->Name()));
    }
  }
  for (std::size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void RevChoiceView::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The title bar is known now: centre the whole window.
  CentreOnScreen(this);
}

QWidget* RevChoiceView::Widget(const std::string& name) const {
  auto it = widgets_.find(name);
  return it == widgets_.end() ? nullptr : it->second;
}

void RevChoiceView::Sync() {
  const QString title = QString::fromStdString(form_.Caption());
  if (windowTitle() != title) setWindowTitle(title);
  for (Control* c : form_.All()) {
    QWidget* w = Widget(c->Name());
    if (w == nullptr) continue;
    const QSignalBlocker block(w);
    switch (c->Kind()) {
      case ControlKind::Label:
        SetTextIfChanged(static_cast<QLabel*>(w), c->accelerator != 0 ? MnemonicCaption(*c) : DisplayText(c->Caption()));
        break;
      case ControlKind::OptionButton: {
        auto* button = static_cast<QRadioButton*>(w);
        SetTextIfChanged(button, MnemonicCaption(*c));
        const bool on = static_cast<OptionButton*>(c)->Value();
        if (button->isChecked() != on) {
          // Unticking one button of an exclusive group takes the group's leave.
          button->setAutoExclusive(false);
          button->setChecked(on);
          button->setAutoExclusive(true);
        }
        break;
      }
      case ControlKind::CheckBox: {
        auto* box = static_cast<QCheckBox*>(w);
        const bool ticked = static_cast<CheckBox*>(c)->Value();
        if (box->isChecked() != ticked) box->setChecked(ticked);
        break;
      }
      case ControlKind::CommandButton:
        SetTextIfChanged(static_cast<QPushButton*>(w), MnemonicCaption(*c));
        break;
      case ControlKind::Frame:
      case ControlKind::TextBox:
        break;
    }
    const bool hidden = !c->Visible();
    if (w->isHidden() != hidden) w->setHidden(hidden);
    SyncAccessible(w, *c);
  }
}

void RevChoiceView::SyncAccessible(QWidget* w, const Control& c) {
  if (w->focusPolicy() == Qt::NoFocus) return;
  // A box's name is the text of the label that names it; every other control's its caption.
  QString name = QString::fromStdString(c.Caption());
  for (Control* label : form_.All())
    if (label->names == c.Name()) name = QString::fromStdString(label->Caption());
  const QString description = QString::fromStdString(form_.HelpText(c.Name()));
  if (w->accessibleName() != name) w->setAccessibleName(name);
  if (w->accessibleDescription() != description) w->setAccessibleDescription(description);
}

void RevChoiceView::reject() {
  for (Control* c : form_.All())
    if (c->cancel_button && c->Visible()) return Forward(EventKind::Click, c->Name());
}

template <typename F>
void RevChoiceView::Run(F&& procedure) {
  if (finished_) return;
  try {
    procedure();
  } catch (...) {
    failure_ = std::current_exception();
  }
  Sync();
  if (failure_ != nullptr || !form_.Visible()) {
    finished_ = true;
    done(failure_ != nullptr ? QDialog::Rejected : QDialog::Accepted);
  }
}

void RevChoiceView::Forward(EventKind kind, const std::string& control) {
  Run([&] { form_.Fire(kind, control); });
}

bool RevChoiceView::eventFilter(QObject* watched, QEvent* event) {
  auto it = names_.find(watched);
  if (it == names_.end()) return QDialog::eventFilter(watched, event);
  const std::string& name = it->second;
  const Control* c = form_.Find(name);
  switch (event->type()) {
    case QEvent::MouseMove:
      Forward(EventKind::MouseMove, name);
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      // Labels and the frame take their clicks, so that none reaches the form's empty area
      // (accepted, or Qt hands the press on to the parent).
      if (c->Kind() == ControlKind::Label) {
        event->accept();
        return true;
      }
      if (c->Kind() == ControlKind::Frame) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) pressed_ = watched;
        return true;
      }
      break;
    case QEvent::MouseButtonRelease:
      if (c->Kind() == ControlKind::Label) {
        event->accept();
        return true;
      }
      if (c->Kind() == ControlKind::Frame) {
        auto* me = static_cast<QMouseEvent*>(event);
        const bool click = pressed_ == watched && me->button() == Qt::LeftButton &&
                           static_cast<QWidget*>(watched)->rect().contains(me->position().toPoint());
        pressed_ = nullptr;
        if (click) Forward(EventKind::Click, name);
        return true;
      }
      break;
    case QEvent::FocusIn: {
      // Tab, Shift+Tab and the accelerators show the help text; the focus the window gives its
      // first control when it opens does not, so that the description stands at activation.
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
        Forward(EventKind::Focus, name);
      break;
    }
    case QEvent::Shortcut: {
      // Alt + the accelerator: a letter that only one control carries presses it at once; a
      // shared letter moves the focus from one of its controls to the next. A label's letter
      // operates the box it names.
      auto* button = qobject_cast<QAbstractButton*>(watched);
      if (auto* label = qobject_cast<QLabel*>(watched); label != nullptr)
        button = qobject_cast<QAbstractButton*>(label->buddy());
      if (button == nullptr) break;
      button->setFocus(Qt::ShortcutFocusReason);
      if (!static_cast<QShortcutEvent*>(event)->isAmbiguous()) button->click();
      return true;
    }
    default:
      break;
  }
  return QDialog::eventFilter(watched, event);
}

void RevChoiceView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pressed_ = this;
  QDialog::mousePressEvent(event);
}

void RevChoiceView::mouseReleaseEvent(QMouseEvent* event) {
  const bool click = pressed_ == this && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = nullptr;
  if (click) Forward(EventKind::Click, "");
  QDialog::mouseReleaseEvent(event);
}

void RevChoiceView::closeEvent(QCloseEvent* event) {
  if (finished_) {
    event->accept();
    return;
  }
  event->ignore();
  Run([&] { form_.UserForm_QueryClose(); });
}

}  // namespace ui::qt
