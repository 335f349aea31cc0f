// Measuring ahead of pagination: the body's paragraphs a stretch at a time on the engine's
// threads, and (without the lines kept) the next stretch on the other threads while pagination
// places the one before. A paragraph's lines do not depend on where it is measured.
#include "engine/layout/text_layout_impl.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

#include "engine/common/jobs.h"

namespace engine::layout {

namespace {

// Batches of paragraphs, so that a thread's share is worth its start.
constexpr std::size_t kBatch = 64;

}  // namespace

struct TextLayout::Impl::Ahead {
  std::size_t from_item = 0, to_item = 0;
  std::size_t first_para = 0, end_para = 0;  // the paragraphs of items [from_item, to_item)
  std::vector<std::pair<int, double>> todo;  // paragraph, width
  std::vector<ParaM> records;                // todo[i] is measured into records[i]
  std::vector<std::exception_ptr> errors;    // per batch
  std::atomic<std::size_t> next{0};          // the next batch to take
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  bool done = false;  // measured and put in place

  std::size_t Batches() const { return (todo.size() + kBatch - 1) / kBatch; }

  void Work(Impl& impl) {
    for (std::size_t b; !stop.load(std::memory_order_relaxed) && (b = next.fetch_add(1)) < Batches();) {
      try {
        for (std::size_t i = b * kBatch; i < std::min(todo.size(), (b + 1) * kBatch); ++i)
          impl.MeasureInto(records[i], impl.paras_[static_cast<std::size_t>(todo[i].first)], todo[i].second);
      } catch (...) {
        errors[b] = std::current_exception();
      }
    }
  }

  void Join() noexcept {
    for (std::thread& t : threads) t.join();
    threads.clear();
  }
};

void TextLayout::Impl::StopAhead::operator()(Ahead* a) const noexcept {
  a->stop = true;
  a->Join();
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
  if (ahead_ && ahead_->from_item == from_item) {
    // Measured meanwhile.
    FinishAhead();
    measured_ahead_to_ = ahead_->to_item;
    ahead_.reset();
  } else {
    DropAhead();
    // A stretch: enough paragraphs that the threads' start is worth it many times over.
    std::size_t to = 0;
    std::vector<std::pair<int, double>> todo = StretchFrom(from_item, next_stretch_, to);
    next_stretch_ = std::min(kStretch, 2 * next_stretch_);
    measured_ahead_to_ = to;
    if (todo.size() >= 2 * kBatch) {
      engine::ParallelFor((todo.size() + kBatch - 1) / kBatch, [&](std::size_t b) {
        for (std::size_t i = b * kBatch; i < std::min(todo.size(), (b + 1) * kBatch); ++i) {
          const auto p = static_cast<std::size_t>(todo[i].first);
          MeasureInto(measured_[p], paras_[p], todo[i].second);
        }
      });
    }
  }
  // Once the stretches are full length (from the start of a rebuild; after an edit, when
  // placing the pages again did not stop soon), the next one is measured meanwhile.
  if (!options_.keep_lines && measured_ahead_to_ < body_.size() && next_stretch_ == kStretch)
    StartAhead(measured_ahead_to_);
}

void TextLayout::Impl::StartAhead(std::size_t from_item) {
  std::unique_ptr<Ahead, StopAhead> a(new Ahead);
  a->from_item = from_item;
  a->todo = StretchFrom(from_item, next_stretch_, a->to_item);
  next_stretch_ = std::min(kStretch, 2 * next_stretch_);
  const auto first_para = [&](std::size_t k) {
    if (k >= body_.size()) return paras_.size();
    const Item& it = body_[k];
    return static_cast<std::size_t>(it.para >= 0 ? it.para : it.table->first_para);
  };
  a->first_para = first_para(from_item);
  a->end_para = first_para(a->to_item);
  // A short stretch is left to pagination, paragraph by paragraph.
  if (a->todo.size() < 2 * kBatch) a->todo.clear();
  a->records.resize(a->todo.size());
  a->errors.resize(a->Batches());
  const std::size_t helpers = std::min<std::size_t>(a->Batches(), static_cast<std::size_t>(engine::Jobs() - 1));
  ahead_ = std::move(a);
  Ahead& ahead = *ahead_;
  try {
    for (std::size_t t = 0; t < helpers; ++t) ahead.threads.emplace_back([this, &ahead] { ahead.Work(*this); });
  } catch (...) {
    // No thread to be had: pagination's thread measures the stretch when it gets there.
  }
}

void TextLayout::Impl::FinishAhead() {
  if (!ahead_ || ahead_->done) return;
  Ahead& a = *ahead_;
  a.Work(*this);
  a.Join();
  a.done = true;
  for (const std::exception_ptr& e : a.errors)
    if (e) std::rethrow_exception(e);
  for (std::size_t i = 0; i < a.todo.size(); ++i)
    measured_[static_cast<std::size_t>(a.todo[i].first)] = std::move(a.records[i]);
  std::vector<ParaM>().swap(a.records);
}

bool TextLayout::Impl::InAhead(int para) const {
  if (!ahead_ || ahead_->done || para < 0) return false;
  const auto p = static_cast<std::size_t>(para);
  return p >= ahead_->first_para && p < ahead_->end_para;
}

model::EffectiveTable TextLayout::Impl::TableFormat(const Table& t) {
  if (!t.props) return {};
  std::lock_guard lock(styles_mutex_);
  return resolver_->Table(*t.props);
}

}  // namespace engine::layout
