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
  // With threads to spare, the layout runs ahead of the drawing by a few pages, which one
  // thread draws in order: the PDF is the same as from one thread.
  constexpr std::size_t kAhead = 4;
  std::mutex mu;
  std::condition_variable changed;
  std::deque<layout::LaidOutPage> queue;
  bool done = false;
  std::exception_ptr drawing_failed;
  std::thread drawer([&] {
    for (;;) {
      std::unique_lock lock(mu);
      changed.wait(lock, [&] { return !queue.empty() || done; });
      if (queue.empty()) return;
      layout::LaidOutPage page = std::move(queue.front());
      queue.pop_front();
      lock.unlock();
      changed.notify_all();
      if (drawing_failed) continue;  // the pages still come; they are let go
      try {
        pdf.Add(page);
      } catch (...) {
        drawing_failed = std::current_exception();
      }
    }
  });
  auto finish = [&] {
    {
      std::lock_guard lock(mu);
      done = true;
    }
    changed.notify_all();
    drawer.join();
  };
  try {
    layout::TextLayout layout({.glyphs = true, .page_sink = [&](layout::LaidOutPage& page) {
                                 std::unique_lock lock(mu);
                                 changed.wait(lock, [&] { return queue.size() < kAhead; });
                                 queue.push_back(std::move(page));
                                 lock.unlock();
                                 changed.notify_all();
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
