#pragma once
// The pieces a form is made of, as data a view reads: kind, geometry, colours, font, caption,
// accelerator, tab order, visibility and value. A view draws these and forwards the user's
// events to the form's event procedures; it keeps no state of its own.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace ui {

// Ending the program from inside a dialog (Cancel, the close box). Only the entry point
// catches it; nothing of the run runs after it.
class EndProgram : public std::exception {
 public:
  const char* what() const noexcept override { return "the program was ended from a dialog"; }
};

struct Rgb {
  int r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Points (1/72 inch), top left corner inside the parent's client area.
struct Geometry {
  double left = 0, top = 0, width = 0, height = 0;
  friend bool operator==(const Geometry&, const Geometry&) = default;
};

struct FontSpec {
  std::string name = "Tahoma";
  double size = 8.25;
  bool bold = false;
  friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

enum class ControlKind { Label, Frame, OptionButton, CheckBox, CommandButton, TextBox };
enum class TextAlign { Left, Center };

// What a view forwards. MouseMove carries no position: every procedure ignores it. Focus: the
// control got the keyboard focus from Tab or its accelerator; it shows the control's help text as
// the mouse passing over it does, so that keyboard users read the same help.
enum class EventKind { Click, MouseMove, Change, Focus };

class Control {
 public:
  Control(std::string name, ControlKind kind) : name_(std::move(name)), kind_(kind) {}
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const std::string& Name() const { return name_; }
  ControlKind Kind() const { return kind_; }

  // Layout and look, set once by the form that owns the control.
  Geometry geometry;
  Rgb background;
  FontSpec font;
  TextAlign align = TextAlign::Left;
  bool word_wrap = false;
  int tab_index = -1;       // -1: no tab stop
  char accelerator = 0;     // 0: none; matched without regard to case, with Alt
  std::string parent;       // the frame holding the control, or empty for the form itself
  std::string names;        // a label: the control it names (its text is that control's caption)
  bool default_button = false;
  bool cancel_button = false;  // Esc presses it

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption) { caption_ = std::move(caption); }
  bool Visible() const { return visible_; }
  void SetVisible(bool visible) { visible_ = visible; }

 private:
  std::string name_;
  ControlKind kind_;
  std::string caption_;
  bool visible_ = true;
};

// Where a view underlines the accelerator: the first occurrence of the letter in the caption,
// without regard to case; npos when the caption lacks it (or the control has none).
inline std::size_t AcceleratorIndex(const Control& c) {
  if (c.accelerator == 0) return std::string::npos;
  const std::string& caption = c.Caption();
  for (std::size_t i = 0; i < caption.size(); ++i) {
    const char ch = caption[i];
    const char lower = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
    if (lower == c.accelerator) return i;
  }
  return std::string::npos;
}

// A check box. Every change of its value, by the user or by the program, runs the change
// procedure the form wired to it.
class CheckBox : public Control {
 public:
  explicit CheckBox(std::string name) : Control(std::move(name), ControlKind::CheckBox) {}
  bool Value() const { return value_; }
  void SetValue(bool value) {
    if (value == value_) return;
    value_ = value;
    if (on_change) on_change();
  }
  std::function<void()> on_change;

 private:
  bool value_ = false;
};

// An option button of a frame; the frame keeps exactly one of its buttons on.
class OptionButton : public Control {
 public:
  explicit OptionButton(std::string name) : Control(std::move(name), ControlKind::OptionButton) {}
  bool Value() const { return value_; }

 private:
  friend class OptionFrame;
  bool value_ = false;
};

class TextBox : public Control {
 public:
  explicit TextBox(std::string name) : Control(std::move(name), ControlKind::TextBox) {}
  const std::string& Text() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }
  std::int32_t SelStart() const { return sel_start_; }
  void SetSelStart(std::int32_t v) { sel_start_ = v; }
  std::int32_t SelLength() const { return sel_length_; }
  void SetSelLength(std::int32_t v) { sel_length_ = v; }
  bool multi_line = false;

 private:
  std::string text_;
  std::int32_t sel_start_ = 0, sel_length_ = 0;
};

// The look of a form itself.
struct FormLook {
  double client_width = 0, client_height = 0;
  Rgb background;
  FontSpec font;
  bool centred_on_screen = true;
};

}  // namespace ui
