#pragma once
// The forms toolkit on a display: the dialog and the message window as Qt windows, the Yes/No
// question as a message box, and the message window's wait in Qt's event loop. Needs a
// QApplication in the calling thread.

#include <cstdint>
#include <memory>
#include <string>

#include "ui/toolkit.h"

class QApplication;

namespace ui::qt {

class TextView;
class ProgressView;

class QtToolkit : public Toolkit {
 public:
  QtToolkit();
  ~QtToolkit() override;
  QtToolkit(const QtToolkit&) = delete;
  QtToolkit& operator=(const QtToolkit&) = delete;

  // Runs the dialog in a modal event loop until the form hides itself. Cancel and the close
  // box end the loop and their EndProgram passes out of here, as does any other exception of
  // an event procedure.
  void ShowModal(FrmRevChoice& form) override;
  // Shows the message window (application modal) and runs its activation sequence, whose
  // waits keep the window alive; the window is gone when this returns.
  void ShowModal(FrmText& form) override;
  // A message box with the title, the prompt, Yes and No; Yes is the default. Closing the box
  // answers No. Only vbYesNo is offered.
  std::int32_t MsgBox(const std::string& prompt, std::int32_t buttons, const std::string& title) override;

  // Blocks in the event loop until an event is delivered (returns nCount), one of the file
  // descriptors in pHandles becomes readable (returns its index) or dwMilliseconds have passed
  // (WAIT_TIMEOUT). The events that woke it are handled before it returns; a wake-up that
  // delivered nothing blocks again. WAIT_FAILED for fWaitAll with more than one handle.
  std::int32_t MsgWaitForMultipleObjects(std::int32_t nCount, const std::intptr_t* pHandles, bool fWaitAll,
                                         std::int32_t dwMilliseconds, std::uint32_t dwWakeMask) override;
  // Handles every event already pending, without waiting.
  void DoEvents() override;

  // After a second of work from the first call since the last window, a small window with
  // `what`, the count and a bar, and the busy cursor; updated at most every 100 ms.
  void Progress(const std::string& what, std::int32_t done, std::int32_t total) override;
  // Ends the progress indication: the window goes, the cursor is restored. Every window the
  // toolkit shows calls it first.
  void EndProgress();
  // The progress window while it stands, else null.
  ProgressView* Progressing() const { return progress_.get(); }
  // The clock progress is timed by; unset, the machine's.
  void SetClock(Clock* clock) { clock_ = clock; }

  // How often the event loop woke inside MsgWaitForMultipleObjects.
  long Wakeups() const { return wakeups_; }

 private:
  std::int32_t Ticks();

  TextView* text_view_ = nullptr;  // the message window being shown
  long wakeups_ = 0;
  Clock* clock_ = nullptr;
  bool working_ = false;             // a Progress call since the last window
  std::int32_t work_started_ = 0;    // its tick count
  std::int32_t last_update_ = 0;
  std::unique_ptr<ProgressView> progress_;
};

// True when Qt can open windows here: the X server named by DISPLAY answers, or
// QT_QPA_PLATFORM names a platform. A Wayland session is reached through its X server
// (XWayland); without one, or with a DISPLAY that does not answer, false.
bool HaveDisplay();

// The application object the views need, created once on first use from the process's
// arguments (argc and argv must outlive it).
QApplication& EnsureApplication(int& argc, char** argv);

}  // namespace ui::qt
