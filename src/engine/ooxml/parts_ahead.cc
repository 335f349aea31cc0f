/*
 * Parses a list of parts on one background thread and hands each over when asked. The constructor
 * fills the slots before the thread starts and the list does not change size afterwards, so both
 * sides can hold references into it. Run fills the slots in order, and Take waits for the one it
 * needs, or parses on the spot when no unused slot has that name.
 */
#include "engine/ooxml/parts_ahead.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/common/jobs.h"

namespace engine::ooxml {

struct PartsAhead::Shared {
  struct Slot {
    std::string name;
    std::unique_ptr<XmlPart> xml;
    std::exception_ptr error;
    bool done = false, taken = false;
  };
  Package& pkg;
  ReadLimits limits;
  std::vector<Slot> slots;
  std::mutex mutex;
  std::condition_variable changed;
  bool stop = false;
  std::thread thread;

  Shared(Package& p, const ReadLimits& l) : pkg(p), limits(l) {}

  void Run() {
    for (Slot& slot : slots) {
      {
        std::lock_guard lock(mutex);
        // Checked between parts only, so a part already begun is finished before the thread ends.
        if (stop) return;
      }
      std::unique_ptr<XmlPart> xml;
      std::exception_ptr error;
      try {
        xml = ParseXml(pkg.Read(slot.name), slot.name, limits);
      } catch (...) {
        // An exception leaving the thread would end the process, so it is kept for Take to rethrow
        // to the caller.
        error = std::current_exception();
      }
      std::lock_guard lock(mutex);
      slot.xml = std::move(xml);
      slot.error = error;
      slot.done = true;
      changed.notify_all();
    }
  }
};

PartsAhead::PartsAhead(Package& pkg, std::vector<std::string> names, const ReadLimits& limits)
    : s_(std::make_shared<Shared>(pkg, limits)) {
  // A thread costs more than it saves on a small package: its parts are read where they are taken.
  constexpr std::uint64_t kWorthAThread = 256 * 1024;
  if (engine::Jobs() < 2 || pkg.FileBytes() < kWorthAThread) return;
  for (std::string& n : names) s_->slots.push_back({std::move(n)});
  // The raw pointer stays valid because the destructor joins the thread before s_ is released.
  s_->thread = std::thread([s = s_.get()] { s->Run(); });
}

PartsAhead::~PartsAhead() {
  if (!s_->thread.joinable()) return;
  {
    std::lock_guard lock(s_->mutex);
    s_->stop = true;
  }
  s_->thread.join();
}

std::unique_ptr<XmlPart> PartsAhead::Take(const std::string& name) {
  Shared& s = *s_;
  for (Shared::Slot& slot : s.slots) {
    // taken is read without the lock, as Run does not touch it, so calls of Take must not overlap.
    // A second request for a name parses it afresh.
    if (slot.name != name || slot.taken) continue;
    std::unique_lock lock(s.mutex);
    s.changed.wait(lock, [&] { return slot.done; });
    slot.taken = true;
    if (slot.error) std::rethrow_exception(slot.error);
    return std::move(slot.xml);
  }
  return ParseXml(s.pkg.Read(name), name, s.limits);
}

}  // namespace engine::ooxml
