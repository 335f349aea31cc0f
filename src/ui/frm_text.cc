/*
 * Runs a message window that closes itself after a timed wait. Show calls activation, which waits
 * 2.5 seconds and then for as long as presses of Wait have added. Both waits handle window
 * messages, so Fire can run the button procedures while Show has not yet returned. The Wait button
 * raises ExtraWait_ and the second wait reads it.
 */
#include "ui/frm_text.h"

#include <cmath>
#include <cstdio>

namespace ui {

namespace {

// Sum and difference modulo 2^32, read back as signed: a tick count that passes the signed
// range wraps instead of overflowing.
std::int32_t WrapAdd(std::int32_t a, std::int32_t b) {
  // With the clock at 2147483647, adding 2500 gives -2147481149, and subtracting the clock again
  // gives 2500.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t WrapSub(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

}  // namespace

std::string NumberText(double value) {
  char buf[64];
  if (std::floor(value) == value && std::fabs(value) < 1e15)
    std::snprintf(buf, sizeof buf, "%.0f", value);
  else
    std::snprintf(buf, sizeof buf, "%.15g", value);
  return buf;
}

FrmText::FrmText(Clock& clock, MessageWait& wait) : clock_(clock), wait_(wait) {
  const FontSpec tahoma{"Tahoma", 8.25, false};
  look_ = {312, 165.75, {0, 0, 128}, tahoma, true};
  txtText.geometry = {18, 6, 270, 109.5};
  txtText.background = {0, 192, 192};
  txtText.font = {"Tahoma", 14.25, false};
  txtText.align = TextAlign::Center;
  txtText.multi_line = true;
  txtText.word_wrap = true;
  txtText.tab_index = 0;
  cmdClose.geometry = {204, 120, 72, 24};
  cmdClose.background = {255, 0, 0};
  cmdClose.font = tahoma;
  // Tab runs in reading order (Wait stands left of Close); Esc presses Close.
  cmdClose.tab_index = 2;
  cmdClose.accelerator = 'c';
  cmdClose.cancel_button = true;
  cmdClose.SetCaption("Close");
  cmdWait.geometry = {30, 120, 72, 24};
  cmdWait.background = {0, 192, 0};
  cmdWait.font = tahoma;
  cmdWait.tab_index = 1;
  cmdWait.accelerator = 'w';
  cmdWait.SetCaption("Wait");
}

void FrmText::Show() {
  visible_ = true;
  UserForm_Activate();
}

std::int32_t FrmText::MsgWaitObj(const std::int32_t& Interval, const std::intptr_t* hObj, std::int32_t nObj) {
  std::int32_t deadline = 0;
  if (Interval != -1) deadline = WrapAdd(clock_.GetTickCount(), Interval);
  for (;;) {
    std::int32_t left = INFINITE;
    if (Interval != -1) {
      left = WrapSub(deadline, clock_.GetTickCount());
      // For an Interval of 2500, 1000 left goes on waiting, 0 does one more wait and -10 has run
      // out. When the signs agree, more left than Interval also counts as run out.
      const bool run_out = (left ^ Interval) > 0 ? left > Interval : left < 0;
      if (run_out) return WAIT_TIMEOUT;
    }
    const std::int32_t r = wait_.MsgWaitForMultipleObjects(nObj, hObj, false, left, QS_OLD_ALLINPUT);
    wait_.DoEvents();
    // A result of nObj means that messages arrived, not a handle; they have been handled, so the
    // wait goes on.
    if (r != nObj) return r;
  }
}

void FrmText::UserForm_Activate() {
  txtText.SetSelStart(0);
  txtText.SetSelLength(0);
  ++repaints_;
  const std::int32_t first = 2500;
  MsgWaitObj(first, nullptr, 0);
  // Presses during the first wait count here: two make this one 10000 milliseconds. Close only
  // clears the flags, so both waits still run to their end.
  MsgWaitObj(ExtraWait_, nullptr, 0);
  if (loaded_) HideAndUnload();
}

void FrmText::cmdWait_Click() {
  ExtraWait_ = ExtraWait_ + 5000;
  caption_ = std::string(" ") + "(" + "Time left " + NumberText(ExtraWait_ / 1000.0) + "s." + ")";
}

void FrmText::cmdClose_Click() { HideAndUnload(); }

void FrmText::Fire(EventKind kind, const std::string& control) {
  if (!visible_ || kind != EventKind::Click) return;
  if (control == "cmdWait") cmdWait_Click();
  if (control == "cmdClose") cmdClose_Click();
}

}  // namespace ui
