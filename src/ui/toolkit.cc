/*
 * Reads the system's time and tick count, and keeps the two shared forms: each is created on first
 * use and replaced on the next use after it has been unloaded.
 */
#include "ui/toolkit.h"

#include <chrono>

namespace ui {

std::tm SystemClock::LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

std::int32_t SystemClock::GetTickCount() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count();
  // Keeps the low 32 bits: the result turns negative after 2^31 ms and wraps after 2^32 ms, about
  // 49.7 days.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(ms));
}

FrmRevChoice& Forms::frmRevChoice() {
  if (rev_choice_ != nullptr && !rev_choice_->Loaded()) rev_choice_.reset();
  if (rev_choice_ == nullptr) rev_choice_ = std::make_unique<FrmRevChoice>(app_);
  return *rev_choice_;
}

FrmText& Forms::frmText() {
  if (text_ != nullptr && !text_->Loaded()) text_.reset();
  if (text_ == nullptr) text_ = std::make_unique<FrmText>(clock_, toolkit_);
  return *text_;
}

void Forms::ShowRevChoice() { toolkit_.ShowModal(frmRevChoice()); }

void Forms::ShowText() {
  toolkit_.ShowModal(frmText());
  // Skipped when ShowModal throws; frmText() then replaces the form if it has been unloaded.
  text_.reset();
}

}  // namespace ui
