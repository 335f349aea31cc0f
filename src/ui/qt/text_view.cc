/*
 * Shows the form model as an application-modal Qt dialog. The constructor builds the widgets from
 * the form's controls, and from then on Sync copies the model's state onto them. User actions
 * travel the other way: a button click, Esc or the close box calls the model's procedures, and
 * Sync then shows what they changed. Sync remembers the caret, selection and repaint count it last
 * saw, so it acts on these only when the model's have moved on.
 */
#include "ui/qt/text_view.h"

#include <QCloseEvent>
#include <QShowEvent>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextOption>
#include <algorithm>
#include <vector>

#include "ui/qt/look.h"

namespace ui::qt {

namespace {

// The text box and the buttons paint their own areas with the control's background too.
void DressFilled(QWidget* w, QStyle* style, const Control& c) {
  Dress(w, style, c);
  QPalette palette = w->palette();
  palette.setColor(QPalette::Base, ToColor(c.background));
  w->setPalette(palette);
}

}  // namespace

TextView::TextView(FrmText& form, QWidget* parent)
    : QDialog(parent), form_(form), style_(QStyleFactory::create(QStringLiteral("Fusion"))), dpi_(LogicalDpi(this)) {
  if (style_ != nullptr) {
    // setStyle does not take ownership of the style, so the dialog becomes its parent and frees
    // it.
    style_->setParent(this);
    setStyle(style_);
  }
  setObjectName(QStringLiteral("frmText"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setWindowModality(Qt::ApplicationModal);
  const FormLook& look = form_.Look();
  setFont(MakeFont(look.font));
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, ToColor(look.background));
  setPalette(palette);
  setAutoFillBackground(true);
  setFixedSize(ToPixels(look.client_width, dpi_), ToPixels(look.client_height, dpi_));

  text_ = new QTextEdit(this);
  DressFilled(text_, style_, form_.txtText);
  text_->setAcceptRichText(false);
  text_->setReadOnly(true);
  // Read-only, but with a caret: the text box holds the focus and shows where it stands.
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  text_->setTabChangesFocus(true);
  text_->setLineWrapMode(form_.txtText.word_wrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
  // A word is broken in the middle only when it is too long for a line of its own.
  text_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  QTextOption option = text_->document()->defaultTextOption();
  option.setAlignment(form_.txtText.align == TextAlign::Center ? Qt::AlignHCenter : Qt::AlignLeft);
  text_->document()->setDefaultTextOption(option);
  text_->setPlainText(DisplayText(form_.txtText.Text()));
  text_->setGeometry(ToPixels(form_.txtText.geometry, dpi_));
  widgets_["txtText"] = text_;

  for (Control* c : {&form_.cmdClose, &form_.cmdWait}) {
    auto* button = new QPushButton(this);
    DressFilled(button, style_, *c);
    // Neither button is the default: Enter in the text box closes nothing.
    button->setAutoDefault(false);
    button->setText(MnemonicCaption(*c));
    button->setAccessibleName(QString::fromStdString(c->Caption()));
    button->setGeometry(ToPixels(c->geometry, dpi_));
    // The handler runs long after this loop has ended, so it captures its own copy of the name.
    const std::string name = c->Name();
    connect(button, &QAbstractButton::clicked, this, [this, name] {
      form_.Fire(EventKind::Click, name);
      Sync();
    });
    widgets_[name] = button;
  }
  text_->setAccessibleName(QStringLiteral("Message"));
  std::vector<Control*> stops = {&form_.txtText, &form_.cmdClose, &form_.cmdWait};
  // Controls with equal indexes keep the order listed above. With txtText 2, cmdClose 0 and
  // cmdWait 1 the order becomes cmdClose, cmdWait, txtText. The lookup below throws if a control's
  // Name() is not a key of widgets_, so the text box must go by the key "txtText" used above.
  std::stable_sort(stops.begin(), stops.end(), [](const Control* a, const Control* b) { return a->tab_index < b->tab_index; });
  for (std::size_t i = 1; i < stops.size(); ++i)
    QWidget::setTabOrder(widgets_.at(stops[i - 1]->Name()), widgets_.at(stops[i]->Name()));
  text_->setFocus(Qt::OtherFocusReason);

  CentreOnScreen(this);
  // The remembered caret starts at -1, so this first call applies the model's caret even when it
  // stands at 0.
  Sync();
}

void TextView::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  CentreOnScreen(this);
}

TextView::~TextView() = default;

// An unknown name gives nullptr, not an exception.
QWidget* TextView::Widget(const std::string& name) const {
  auto it = widgets_.find(name);
  return it == widgets_.end() ? nullptr : it->second;
}

void TextView::Sync() {
  const QString title = QString::fromStdString(form_.Caption());
  if (windowTitle() != title) setWindowTitle(title);
  const QString text = DisplayText(form_.txtText.Text());
  // Setting the text resets the caret and selection, so unchanged text is left alone.
  if (text_->toPlainText() != text) text_->setPlainText(text);
  if (text_->accessibleDescription() != text) text_->setAccessibleDescription(text);
  const TextBox& box = form_.txtText;
  if (box.SelStart() != sel_start_seen_ || box.SelLength() != sel_length_seen_) {
    sel_start_seen_ = box.SelStart();
    sel_length_seen_ = box.SelLength();
    QTextCursor cursor = text_->textCursor();
    // The character count includes the closing paragraph mark, so the last caret position is one
    // less, and 0 for an empty text. For "abc" the count is 4 and end is 3; SelStart 2 with
    // SelLength 5 would reach 7, is cut to 3 and selects "c".
    const int end = static_cast<int>(text_->document()->characterCount()) - 1;
    const int start = std::clamp(static_cast<int>(box.SelStart()), 0, std::max(0, end));
    cursor.setPosition(start);
    cursor.setPosition(std::clamp(start + static_cast<int>(box.SelLength()), 0, std::max(0, end)),
                       QTextCursor::KeepAnchor);
    text_->setTextCursor(cursor);
  }
  // Returning here leaves repaints_seen_ as it was, so a request made while the form is hidden is
  // still pending at the next Sync that finds it visible.
  if (!form_.Visible()) {
    if (isVisible()) hide();
    return;
  }
  if (form_.Repaints() != repaints_seen_) {
    repaints_seen_ = form_.Repaints();
    // repaint() paints before it returns, where update() would wait for the event loop.
    if (isVisible()) repaint();
  }
}

// QDialog::reject is not called, so Esc alone does not hide the window: it goes only if the Click
// procedure hides the form and Sync follows. Without a cancel button Esc does nothing.
void TextView::reject() {
  for (Control* c : {&form_.cmdClose, &form_.cmdWait}) {
    if (!c->cancel_button) continue;
    form_.Fire(EventKind::Click, c->Name());
    Sync();
    return;
  }
}

void TextView::closeEvent(QCloseEvent* event) {
  // A form that has already hidden itself is not asked again. The event is accepted in both cases,
  // so the window closes whatever the model did.
  if (form_.Visible()) form_.UserForm_QueryClose();
  Sync();
  event->accept();
}

}  // namespace ui::qt
