/*
 * Plays the user of the two forms and of the question without a screen, firing the forms' events
 * from scripted answers and recording what was shown. For the message window, ShowModal turns the
 * scripted presses into absolute clock times before it shows the form. While the form is showing,
 * a wait moves the manual clock to the next press and queues it, and DoEvents then delivers the
 * queued clicks, so a press reaches the form only through a wait followed by DoEvents.
 */
#include "ui/scripted_user.h"

#include <algorithm>
#include <ostream>

namespace ui {

std::tm MakeTm(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  // std::tm counts years from 1900 and months from 0: December 2001 becomes 101 and 11.
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  // timegm works on a copy because it also normalises the fields and overwrites tm_isdst, which
  // has to stay at -1 in the result.
  std::tm copy = t;
  timegm(&copy);  // fills in the day of the week and of the year, which %x may show
  t.tm_wday = copy.tm_wday;
  t.tm_yday = copy.tm_yday;
  return t;
}

void ScriptedUser::ShowModal(FrmRevChoice& form) {
  ++dialogs;
  form.Show();
  // Recorded before the first click, so the entry holds the dialog as it was offered, not as it
  // was answered.
  dialogs_seen.push_back({form.chkStartofDocument.Visible(), form.lblStart.Visible(), form.chkStartofDocument.Value()});
  switch (answers_.element) {
    case Element::Paragraphs: form.Fire(EventKind::Click, "optbtPara"); break;
    case Element::Sentences: form.Fire(EventKind::Click, "optbtSentence"); break;
    case Element::Lines: form.Fire(EventKind::Click, "optbtLines"); break;
    case Element::Pages: form.Fire(EventKind::Click, "optbtPage"); break;
  }
  if (form.chkboxMulti.Visible() && form.chkboxMulti.Value() != answers_.several_per_element)
    form.Fire(EventKind::Click, "chkboxMulti");
  if (form.chkboxClose.Value() != answers_.close_original) form.Fire(EventKind::Click, "chkboxClose");
  if (form.chkStartofDocument.Visible() && form.chkStartofDocument.Value() != answers_.search_from_beginning)
    form.Fire(EventKind::Click, "chkStartofDocument");
  // The button comes last, once the choices are set; an exception from its procedure passes out of
  // this call.
  switch (answers_.button) {
    case ScriptedAnswers::Button::Create: form.Fire(EventKind::Click, "cmdFind"); break;
    case ScriptedAnswers::Button::CreateAndPrint: form.Fire(EventKind::Click, "cmdFindPrint"); break;
    case ScriptedAnswers::Button::Cancel: form.Fire(EventKind::Click, "cmdCancel"); break;
    case ScriptedAnswers::Button::CloseBox: form.UserForm_QueryClose(); break;
  }
}

namespace {

// A terminal shows a paragraph end as a line end.
std::string ForTerminal(std::string text) {
  std::replace(text.begin(), text.end(), '\r', '\n');
  return text;
}

}  // namespace

void ScriptedUser::ShowModal(FrmText& form) {
  if (echo_ != nullptr) *echo_ << ForTerminal(form.txtText.Text()) << '\n';
  Shown shown;
  shown.text = form.txtText.Text();
  showing_ = &form;
  activated_at_ = clock_ != nullptr ? clock_->Elapsed() : 0;
  schedule_.clear();
  // Script times count from activation: with the clock at 5000, a press at 2000 is due at 7000.
  // Presses due at the same time keep their script order. The list is then emptied, so the next
  // window starts with none of them.
  for (const Press& p : presses_) schedule_.push_back({activated_at_ + p.at, p.control});
  std::stable_sort(schedule_.begin(), schedule_.end(), [](const Press& a, const Press& b) { return a.at < b.at; });
  presses_.clear();
  pending_.clear();
  form.Show();
  showing_ = nullptr;
  if (clock_ != nullptr) shown.shown_for = clock_->Elapsed() - activated_at_;
  shown.title = form.Caption();
  // gone_at_ is -1 when no press hid the form, and then both durations are equal. Activated at
  // 1000, hidden at 4000 and returned at 6000 gives visible_for 3000 and shown_for 5000.
  shown.visible_for = gone_at_ < 0 ? shown.shown_for : gone_at_ - activated_at_;
  gone_at_ = -1;
  messages.push_back(shown);
}

std::int32_t ScriptedUser::MsgBox(const std::string& prompt, std::int32_t buttons, const std::string& title) {
  questions.push_back({title, prompt, buttons});
  if (echo_ != nullptr) *echo_ << ForTerminal(title) << '\n' << ForTerminal(prompt) << '\n';
  return answers_.answer;
}

std::int32_t ScriptedUser::MsgWaitForMultipleObjects(std::int32_t nCount, const std::intptr_t*, bool,
                                                     std::int32_t dwMilliseconds, std::uint32_t) {
  ++waits;
  if (clock_ == nullptr) return WAIT_TIMEOUT;
  const std::int64_t now = clock_->Elapsed();
  // With the clock at 1000 and a timeout of 500, a press due at 1200 advances it by 200 and
  // returns nCount, the result that stands for input rather than a handle. A press due at 1600 is
  // left for later and the wait times out at 1500. An overdue press is taken at once, without
  // turning the clock back.
  if (!schedule_.empty() && (dwMilliseconds == INFINITE || schedule_.front().at <= now + dwMilliseconds)) {
    clock_->Advance(std::max<std::int64_t>(0, schedule_.front().at - now));
    pending_.push_back(schedule_.front().control);
    schedule_.erase(schedule_.begin());
    return nCount;
  }
  // With no press left, nothing could end an endless wait, so it fails instead of hanging.
  if (dwMilliseconds == INFINITE) return WAIT_FAILED;
  clock_->Advance(dwMilliseconds);
  return WAIT_TIMEOUT;
}

void ScriptedUser::DoEvents() {
  std::vector<std::string> now;
  // The queue is taken over first, so a press queued while a click is being handled waits for the
  // next DoEvents.
  now.swap(pending_);
  for (const std::string& control : now) {
    if (showing_ == nullptr) continue;
    const bool was_visible = showing_->Visible();
    showing_->Fire(EventKind::Click, control);
    if (was_visible && !showing_->Visible() && clock_ != nullptr) gone_at_ = clock_->Elapsed();
  }
}

}  // namespace ui
