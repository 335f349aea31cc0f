// Laying a document out for drawing: kept apart from the drawing itself so that code which
// brings its own pages does not need the layout.
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "engine/common/jobs.h"
#include "engine/layout/text_layout.h"
#include "engine/render/pdf_stream.h"

namespace engine::render {

void DrawLaidOut(const model::Document& doc, PdfStream& pdf, bool overlap) {
  // Each page is drawn as soon as it is laid out and released before the next.
  if (!overlap || engine::Jobs() < 2) {
    layout::TextLayout layout({.glyphs = true, .page_sink = [&](layout::LaidOutPage& page) { pdf.Add(page); }});
    layout.Rebuild(doc);
    return;
  }
  // With threads to spare, the layout runs ahead of the drawing by some pages, which one
  // thread draws in order: the PDF is the same as from one thread. The drawing takes all the
  // pages that are ready at once, and each side wakes the other only when it has to wait, so
  // that a busy machine does not make every page a hand-over between threads.
  constexpr std::size_t kAhead = 16;
  std::mutex mu;
  std::condition_variable ready, room;
  std::deque<layout::LaidOutPage> queue;
  bool done = false;
  std::exception_ptr drawing_failed;
  std::thread drawer([&] {
    std::deque<layout::LaidOutPage> taken;
    for (;;) {
      {
        std::unique_lock lock(mu);
        ready.wait(lock, [&] { return !queue.empty() || done; });
        if (queue.empty()) return;
        const bool was_full = queue.size() >= kAhead;
        taken.swap(queue);
        lock.unlock();
        if (was_full) room.notify_one();
      }
      for (layout::LaidOutPage& page : taken) {
        if (drawing_failed) break;  // the pages still come; they are let go
        try {
          pdf.Add(page);
        } catch (...) {
          drawing_failed = std::current_exception();
        }
      }
      taken.clear();
    }
  });
  auto finish = [&] {
    {
      std::lock_guard lock(mu);
      done = true;
    }
    ready.notify_one();
    drawer.join();
  };
  try {
    layout::TextLayout layout({.glyphs = true, .page_sink = [&](layout::LaidOutPage& page) {
                                 std::unique_lock lock(mu);
                                 room.wait(lock, [&] { return queue.size() < kAhead; });
                                 const bool was_empty = queue.empty();
                                 queue.push_back(std::move(page));
                                 lock.unlock();
                                 if (was_empty) ready.notify_one();
                               }});
    layout.Rebuild(doc);
  } catch (...) {
    finish();
    throw;
  }
  finish();
  if (drawing_failed) std::rethrow_exception(drawing_failed);
}

}  // namespace engine::render
