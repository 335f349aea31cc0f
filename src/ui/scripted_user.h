#pragma once
// A user who answers from options instead of a screen: for batch runs and tests. The dialog is
// answered with the scripted choices, the question with the scripted answer, and the message
// window's buttons are pressed at scripted times on a manual clock.

#include <cstdint>
#include <ctime>
#include <iosfwd>
#include <string>
#include <vector>

#include "ui/toolkit.h"

namespace ui {

// A clock that moves only when told, or when a scripted wait lets time pass.
class ManualClock : public Clock {
 public:
  // `tick_start` is the tick count at the start, to put a wrap-around within reach.
  explicit ManualClock(std::tm now, std::uint32_t tick_start = 0) : now_(now), tick_start_(tick_start) {}
  std::tm LocalNow() override { return now_; }
  std::int32_t GetTickCount() override {
    return static_cast<std::int32_t>(tick_start_ + static_cast<std::uint32_t>(elapsed_));
  }
  std::int64_t Elapsed() const { return elapsed_; }
  void Advance(std::int64_t ms) { elapsed_ += ms; }

 private:
  std::tm now_;
  std::uint32_t tick_start_;
  std::int64_t elapsed_ = 0;
};

// A date and time of day as std::tm, for clocks in tests.
std::tm MakeTm(int year, int month, int day, int hour, int minute, int second);

struct ScriptedAnswers {
  enum class Button { Create, CreateAndPrint, Cancel, CloseBox };
  Element element = Element::Paragraphs;
  bool several_per_element = true;   // set only where the dialog shows the box
  bool search_from_beginning = true; // set only where the dialog shows the box
  bool close_original = true;
  Button button = Button::Create;
  std::int32_t answer = vbYes;       // to the Yes/No question
};

class ScriptedUser : public Toolkit {
 public:
  // Without a clock the message window does not wait: each wait times out at once. With one,
  // waits let its time pass, up to the next scripted press.
  explicit ScriptedUser(ScriptedAnswers answers, ManualClock* clock = nullptr, std::ostream* echo = nullptr)
      : answers_(answers), clock_(clock), echo_(echo) {}

  // Presses `control` ("cmdWait", "cmdClose") of the next message window shown, `ms` after it
  // became active. Needs a clock.
  void PressAt(std::int64_t ms, std::string control) { presses_.push_back({ms, std::move(control)}); }

  void ShowModal(FrmRevChoice& form) override;
  void ShowModal(FrmText& form) override;
  std::int32_t MsgBox(const std::string& prompt, std::int32_t buttons, const std::string& title) override;
  std::int32_t MsgWaitForMultipleObjects(std::int32_t nCount, const std::intptr_t* pHandles, bool fWaitAll,
                                         std::int32_t dwMilliseconds, std::uint32_t dwWakeMask) override;
  void DoEvents() override;

  // What the user saw.
  struct Shown {
    std::string text;
    std::string title;              // the window's caption when it closed
    std::int64_t visible_for = -1;  // ms from activation until the window was gone
    std::int64_t shown_for = 0;     // ms from activation until the show returned
  };
  std::vector<Shown> messages;
  struct Question {
    std::string title, prompt;
    std::int32_t buttons;
  };
  std::vector<Question> questions;
  // The dialog as it was shown: whether "Search from the beginning" was offered, and ticked.
  struct DialogSeen {
    bool start_box_visible = false, start_label_visible = false, start_box_value = false;
  };
  std::vector<DialogSeen> dialogs_seen;
  int dialogs = 0;
  int waits = 0;  // calls of the system wait

 private:
  struct Press {
    std::int64_t at;
    std::string control;
  };
  ScriptedAnswers answers_;
  ManualClock* clock_;
  std::ostream* echo_;
  std::vector<Press> presses_;   // for the next window, relative to its activation
  std::vector<Press> schedule_;  // for the window being shown, absolute
  std::vector<std::string> pending_;
  FrmText* showing_ = nullptr;
  std::int64_t activated_at_ = 0;
  std::int64_t gone_at_ = -1;
};

}  // namespace ui
