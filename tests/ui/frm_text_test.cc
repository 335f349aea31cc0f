#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "ui/scripted_user.h"

namespace {

std::tm Noon() { return ui::MakeTm(2001, 12, 21, 14, 5, 9); }

// Shows one message through the shared instance, as the run does.
ui::ScriptedUser::Shown ShowOne(ui::ScriptedUser& user, ui::Forms& forms, const std::string& text) {
  forms.frmText().txtText.SetText(text);
  forms.ShowText();
  return user.messages.back();
}

struct TimingCase {
  const char* name;
  std::vector<std::pair<std::int64_t, const char*>> presses;  // ms after activation
  std::int64_t visible_for;  // until the window is gone
  std::int64_t shown_for;    // until the show returns
  const char* title;
};

class MessageTiming : public testing::TestWithParam<TimingCase> {};

TEST_P(MessageTiming, ClosesOnTime) {
  const TimingCase& c = GetParam();
  ui::ManualClock clock(Noon());
  ui::ScriptedUser user({}, &clock);
  ui::Forms forms(user, clock);
  for (const auto& [at, control] : c.presses) user.PressAt(at, control);
  const auto shown = ShowOne(user, forms, "3 Revisions found");
  EXPECT_EQ(shown.text, "3 Revisions found");
  EXPECT_EQ(shown.visible_for, c.visible_for);
  EXPECT_EQ(shown.shown_for, c.shown_for);
  EXPECT_EQ(shown.title, c.title);
}

INSTANTIATE_TEST_SUITE_P(
    Presses, MessageTiming,
    testing::Values(
        TimingCase{"NoPress", {}, 2500, 2500, ""},
        TimingCase{"WaitOnceInTheFirstWait", {{1000, "cmdWait"}}, 7500, 7500, " (Time left 5s.)"},
        TimingCase{"WaitTwice", {{100, "cmdWait"}, {2400, "cmdWait"}}, 12500, 12500, " (Time left 10s.)"},
        // The second wait's deadline was fixed when it began: a press there shows in the
        // title but does not move the closing time.
        TimingCase{"WaitDuringTheSecondWait", {{1000, "cmdWait"}, {4000, "cmdWait"}}, 7500, 7500, " (Time left 10s.)"},
        // Close makes the window disappear at once; the show returns when the waits have run out.
        TimingCase{"CloseInTheFirstWait", {{800, "cmdClose"}}, 800, 2500, ""},
        TimingCase{"CloseInTheSecondWait", {{1000, "cmdWait"}, {3000, "cmdClose"}}, 3000, 7500, " (Time left 5s.)"},
        // A press after the window is gone reaches nothing.
        TimingCase{"WaitAfterClose", {{500, "cmdClose"}, {1000, "cmdWait"}}, 500, 2500, ""}),
    [](const testing::TestParamInfo<TimingCase>& info) { return info.param.name; });

TEST(FrmText, EveryMessageGetsAFreshWindow) {
  ui::ManualClock clock(Noon());
  ui::ScriptedUser user({}, &clock);
  ui::Forms forms(user, clock);
  user.PressAt(10, "cmdWait");
  const auto first = ShowOne(user, forms, "first");
  const auto second = ShowOne(user, forms, "second");
  EXPECT_EQ(first.title, " (Time left 5s.)");
  EXPECT_EQ(second.title, "");
  EXPECT_EQ(second.shown_for, 2500);
  EXPECT_EQ(forms.frmText().ExtraWait(), 0);
}

TEST(FrmText, ActivationPutsTheCaretFirstAndUnloads) {
  ui::ManualClock clock(Noon());
  ui::ScriptedUser user({}, &clock);
  ui::FrmText form(clock, user);
  form.txtText.SetText("abc");
  form.txtText.SetSelStart(2);
  form.txtText.SetSelLength(1);
  EXPECT_EQ(form.txtText.tab_index, 0);
  user.ShowModal(form);
  EXPECT_EQ(form.txtText.SelStart(), 0);
  EXPECT_EQ(form.txtText.SelLength(), 0);
  EXPECT_EQ(form.Repaints(), 1);
  EXPECT_FALSE(form.Visible());
  EXPECT_FALSE(form.Loaded());
}

// The wait blocks in the system wait with the time left: one wait per wake-up, no spinning.
TEST(MsgWaitObj, WaitsWithoutSpinning) {
  ui::ManualClock clock(Noon());
  ui::ScriptedUser user({}, &clock);
  ui::Forms forms(user, clock);
  ShowOne(user, forms, "x");
  EXPECT_EQ(user.waits, 2);  // 2500 ms, then the second wait of 0 ms
  user.PressAt(1000, "cmdWait");
  user.waits = 0;
  ShowOne(user, forms, "y");
  EXPECT_EQ(user.waits, 3);  // woken once by the press, then the rest, then 5000 ms
}

// The tick count passes the signed range, or wraps to 0, during the wait: it still ends
// Interval milliseconds after it began.
TEST(MsgWaitObj, SurvivesTickWrapAround) {
  const std::uint32_t starts[] = {0u, 0x7FFFFFFFu - 1000u, 0xFFFFFFFFu - 1000u, 0x7FFFFFFFu, 0xFFFFFFFFu};
  for (std::uint32_t start : starts) {
    ui::ManualClock clock(Noon(), start);
    ui::ScriptedUser user({}, &clock);
    ui::FrmText form(clock, user);
    const std::int32_t interval = 2500;
    EXPECT_EQ(form.MsgWaitObj(interval, nullptr, 0), ui::WAIT_TIMEOUT) << start;
    EXPECT_EQ(clock.Elapsed(), 2500) << start;
  }
}

TEST(MsgWaitObj, ZeroIntervalReturnsOnceNoInputIsPending) {
  ui::ManualClock clock(Noon());
  ui::ScriptedUser user({}, &clock);
  ui::FrmText form(clock, user);
  const std::int32_t zero = 0;
  EXPECT_EQ(form.MsgWaitObj(zero, nullptr, 0), ui::WAIT_TIMEOUT);
  EXPECT_EQ(clock.Elapsed(), 0);
}

// A wait primitive that signals handle 1 after some input.
class HandleWait : public ui::MessageWait {
 public:
  std::int32_t MsgWaitForMultipleObjects(std::int32_t nCount, const std::intptr_t*, bool, std::int32_t ms,
                                         std::uint32_t mask) override {
    timeouts.push_back(ms);
    masks.push_back(mask);
    return ++calls < 3 ? nCount : 1;  // two wake-ups by input, then the handle
  }
  void DoEvents() override { ++pumps; }
  int calls = 0, pumps = 0;
  std::vector<std::int32_t> timeouts;
  std::vector<std::uint32_t> masks;
};

TEST(MsgWaitObj, UnlimitedWaitReturnsTheSignalledHandle) {
  ui::ManualClock clock(Noon());
  HandleWait wait;
  ui::FrmText form(clock, wait);
  const std::intptr_t handles[2] = {11, 12};
  const std::int32_t forever = -1;
  EXPECT_EQ(form.MsgWaitObj(forever, handles, 2), 1);
  EXPECT_EQ(wait.timeouts, (std::vector<std::int32_t>{-1, -1, -1}));
  EXPECT_EQ(wait.masks.front(), 0xFFu);
  EXPECT_EQ(wait.pumps, 3);
}

// Without a clock (a batch run) the window does not wait at all.
TEST(ScriptedUser, BatchMessagesDoNotWait) {
  ui::SystemClock clock;
  ui::ScriptedUser user({});
  ui::Forms forms(user, clock);
  const auto shown = ShowOne(user, forms, "Done !!!");
  EXPECT_EQ(shown.text, "Done !!!");
  EXPECT_EQ(user.waits, 2);
}

TEST(ScriptedUser, EchoesMessagesForATerminal) {
  ui::SystemClock clock;
  std::ostringstream out;
  ui::ScriptedUser user({}, nullptr, &out);
  ui::Forms forms(user, clock);
  ShowOne(user, forms, "There are no opened documents !!!\r\rPlease try again.");
  EXPECT_EQ(out.str(), "There are no opened documents !!!\n\nPlease try again.\n");
  EXPECT_EQ(user.messages.back().text, "There are no opened documents !!!\r\rPlease try again.");
}

TEST(NumberText, WholeNumbersHaveNoPoint) {
  EXPECT_EQ(ui::NumberText(5), "5");
  EXPECT_EQ(ui::NumberText(10), "10");
  EXPECT_EQ(ui::NumberText(2.5), "2.5");
}

}  // namespace
