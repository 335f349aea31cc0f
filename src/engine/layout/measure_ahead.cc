// Measuring ahead of pagination: the body's paragraphs a stretch at a time on the engine's
// threads, and (without the lines kept) the next stretch on the other threads while pagination
// places the one before. The threads stay for the whole layout, so that what each remembers of
// styles and glyphs serves every stretch. A paragraph's lines do not depend on where it is
// measured.
#include "engine/layout/text_layout_impl.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <thread>

#include "engine/common/jobs.h"

namespace engine::layout {

namespace {

// Batches of paragraphs, so that a thread's share is worth its start.
constexpr std::size_t kBatch = 64;

}  // namespace

struct TextLayout::Impl::Ahead {
  // The paragraphs of body items [from_item, to_item), measured into records.
  struct Stretch {
    std::size_t from_item = 0, to_item = 0;
    std::size_t first_para = 0, end_para = 0;  // the paragraphs of those items
    std::vector<std::pair<int, double>> todo;  // paragraph, width
    std::vector<ParaM> records;                // todo[i] is measured into records[i]
    std::vector<std::exception_ptr> errors;    // per batch
    std::atomic<std::size_t> next{0};          // the next batch to take
    bool closed = false;                       // no helper takes part any more (under the mutex)
    bool done = false;                         // measured and put in place

    std::size_t Batches() const { return (todo.size() + kBatch - 1) / kBatch; }

    void Work(Impl& impl, const std::atomic<bool>& stop) {
      for (std::size_t b; !stop.load(std::memory_order_relaxed) && (b = next.fetch_add(1)) < Batches();) {
        try {
          for (std::size_t i = b * kBatch; i < std::min(todo.size(), (b + 1) * kBatch); ++i)
            impl.MeasureInto(records[i], impl.paras_[static_cast<std::size_t>(todo[i].first)], todo[i].second);
        } catch (...) {
          errors[b] = std::current_exception();
        }
      }
    }
  };

  std::mutex mutex;
  std::condition_variable changed;
  std::unique_ptr<Stretch> stretch;  // the one under way, or measured and not yet taken
  std::uint64_t posted = 0;          // stretches posted so far
  int working = 0;                   // helpers inside stretch->Work
  std::atomic<bool> stop{false};
  std::vector<std::thread> helpers;

  void Helper(Impl& impl) {
    std::uint64_t seen = 0;
    for (;;) {
      Stretch* s = nullptr;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stop.load() || (stretch && !stretch->closed && posted != seen); });
        if (stop.load()) return;
        seen = posted;
        s = stretch.get();
        ++working;
      }
      s->Work(impl, stop);
      {
        std::lock_guard lock(mutex);
        --working;
      }
      changed.notify_all();
    }
  }

  void Stop() noexcept {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    changed.notify_all();
    for (std::thread& t : helpers) t.join();
    helpers.clear();
  }
};

void TextLayout::Impl::StopAhead::operator()(Ahead* a) const noexcept {
  a->Stop();
  delete a;
}

std::vector<std::pair<int, double>> TextLayout::Impl::StretchFrom(std::size_t from_item, std::size_t stretch,
                                                                  std::size_t& to_item) {
  std::vector<double> widths;
  for (const auto* s : sections_) widths.push_back(Geometry(s).col_w.front());
  std::vector<std::pair<int, double>> todo;
  to_item = body_.size();
  for (std::size_t k = from_item; k < body_.size(); ++k) {
    if (!options_.keep_lines && todo.size() >= stretch) {
      to_item = k;
      break;
    }
    const Item& item = body_[k];
    if (item.table) {
      const int first = item.table->first_para;
      TableParagraphWidths(*item.table, widths[static_cast<std::size_t>(paras_[static_cast<std::size_t>(first)].section)], todo);
    } else if (item.para >= 0) {
      todo.emplace_back(item.para, widths[static_cast<std::size_t>(paras_[static_cast<std::size_t>(item.para)].section)]);
    }
  }
  todo.erase(std::remove_if(todo.begin(), todo.end(), [&](const auto& t) { return Fresh(t.first, t.second); }), todo.end());
  return todo;
}

void TextLayout::Impl::MeasureAhead(std::size_t from_item) {
  // Glyph runs keep every paragraph's pieces until its page is drawn: measured ahead, they
  // would all be held at once.
  if (options_.glyphs || engine::Jobs() < 2) {
    measured_ahead_to_ = body_.size();
    return;
  }
  // Measured meanwhile, or now.
  if (!ahead_ || !ahead_->stretch || ahead_->stretch->from_item != from_item) StartAhead(from_item);
  FinishAhead();
  measured_ahead_to_ = ahead_->stretch->to_item;
  {
    std::lock_guard lock(ahead_->mutex);
    ahead_->stretch.reset();
  }
  // Once the stretches are full length (from the start of a rebuild; after an edit, when
  // placing the pages again did not stop soon), the next one is measured meanwhile.
  if (!options_.keep_lines && measured_ahead_to_ < body_.size() && next_stretch_ == kStretch)
    StartAhead(measured_ahead_to_);
}

void TextLayout::Impl::StartAhead(std::size_t from_item) {
  if (!ahead_) ahead_.reset(new Ahead);
  Ahead& ahead = *ahead_;
  FinishAhead();  // one stretch at a time
  auto s = std::make_unique<Ahead::Stretch>();
  s->from_item = from_item;
  // A stretch: enough paragraphs that the threads' start is worth it many times over.
  s->todo = StretchFrom(from_item, next_stretch_, s->to_item);
  next_stretch_ = std::min(kStretch, 2 * next_stretch_);
  const auto first_para = [&](std::size_t k) {
    if (k >= body_.size()) return paras_.size();
    const Item& it = body_[k];
    return static_cast<std::size_t>(it.para >= 0 ? it.para : it.table->first_para);
  };
  s->first_para = first_para(from_item);
  s->end_para = first_para(s->to_item);
  // A short stretch is left to pagination, paragraph by paragraph.
  if (s->todo.size() < 2 * kBatch) s->todo.clear();
  s->records.resize(s->todo.size());
  s->errors.resize(s->Batches());
  const bool work = !s->todo.empty();
  {
    std::lock_guard lock(ahead.mutex);
    ahead.stretch = std::move(s);
    ++ahead.posted;
  }
  if (!work) return;
  ahead.changed.notify_all();
  try {
    for (auto n = static_cast<std::size_t>(engine::Jobs() - 1); ahead.helpers.size() < n;)
      ahead.helpers.emplace_back([this, &ahead] { ahead.Helper(*this); });
  } catch (...) {
    // No more threads to be had: those there are (pagination's at least) measure the stretch.
  }
}

void TextLayout::Impl::FinishAhead() {
  if (!ahead_ || !ahead_->stretch || ahead_->stretch->done) return;
  Ahead& a = *ahead_;
  Ahead::Stretch& s = *a.stretch;
  s.Work(*this, a.stop);
  {
    std::unique_lock lock(a.mutex);
    s.closed = true;
    a.changed.wait(lock, [&] { return a.working == 0; });
  }
  s.done = true;
  for (const std::exception_ptr& e : s.errors)
    if (e) std::rethrow_exception(e);
  for (std::size_t i = 0; i < s.todo.size(); ++i)
    measured_[static_cast<std::size_t>(s.todo[i].first)] = std::move(s.records[i]);
  std::vector<ParaM>().swap(s.records);
}

bool TextLayout::Impl::InAhead(int para) const {
  if (!ahead_ || !ahead_->stretch || ahead_->stretch->done || para < 0) return false;
  const auto p = static_cast<std::size_t>(para);
  return p >= ahead_->stretch->first_para && p < ahead_->stretch->end_para;
}

model::EffectiveTable TextLayout::Impl::TableFormat(const Table& t) {
  if (!t.props) return {};
  std::lock_guard lock(styles_mutex_);
  return resolver_->Table(*t.props);
}

}  // namespace engine::layout
