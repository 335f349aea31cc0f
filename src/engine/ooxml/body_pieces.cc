#include "engine/ooxml/body_pieces.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "engine/common/jobs.h"

namespace engine::ooxml {

namespace {

constexpr std::size_t kNeedMore = std::string::npos - 1;

// Past a comment, CDATA section or processing instruction that starts at `lt`: the offset after
// it; `lt` when none starts there; npos for a declaration (<!DOCTYPE ...>), which the scan leaves
// to the parser; kNeedMore when the text ends before it does.
std::size_t PastSpecialMarkup(const std::string& text, std::size_t lt) {
  static const std::pair<const char*, const char*> kKinds[] = {{"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};
  for (const auto& [open, close] : kKinds) {
    const std::size_t n = std::strlen(open);
    if (text.size() - lt < n && text.compare(lt, text.size() - lt, open, text.size() - lt) == 0) return kNeedMore;
    if (text.compare(lt, n, open) != 0) continue;
    std::size_t e = text.find(close, lt);
    return e == std::string::npos ? kNeedMore : e + std::strlen(close);
  }
  return text.compare(lt, 2, "<!") == 0 ? std::string::npos : lt;
}

// The end of the tag that starts at `lt`: the first '>' outside quoted attribute values;
// kNeedMore when the text ends before it. Found with memchr, the quotes skipped pairwise, as the
// scan runs over every byte of a long body.
std::size_t TagEnd(const std::string& text, std::size_t lt) {
  const std::size_t n = text.size();
  std::size_t j = text.find('>', lt + 1);
  for (std::size_t q = lt + 1; j != std::string::npos;) {
    const char* base = text.data();
    const auto* dq = static_cast<const char*>(std::memchr(base + q, '"', j - q));
    const auto* sq = static_cast<const char*>(std::memchr(base + q, '\'', j - q));
    const char* open = dq && (!sq || dq < sq) ? dq : sq;
    if (!open) break;
    const std::size_t from = static_cast<std::size_t>(open - base) + 1;
    const auto* close = static_cast<const char*>(std::memchr(base + from, *open, n - from));
    if (!close) return kNeedMore;
    q = static_cast<std::size_t>(close - base) + 1;
    if (q > j) j = text.find('>', q);
  }
  return j == std::string::npos ? kNeedMore : j;
}

}  // namespace

bool BodyCutter::Feed(std::string_view bytes, bool end) {
  if (unusual_) return false;
  if (ended_) {
    tail_.append(bytes);
    return true;
  }
  buf_.append(bytes);
  Scan(end);
  if (end && !ended_) unusual_ = true;  // the part ended inside its body, or had none
  return !unusual_;
}

// A piece ends at `at` in the text not cut off yet; the piece before it is handed out.
void BodyCutter::Cut(std::size_t at) {
  if (held_) pieces_.push_back(std::move(*held_));
  held_ = buf_.substr(0, at);
  buf_.erase(0, at);
  scan_ = 0;
}

void BodyCutter::Scan(bool end) {
  std::size_t i = scan_;
  // Waits for more text at the markup that starts at `lt` (or finds the part cut short).
  auto wait = [&](std::size_t lt) {
    scan_ = lt;
    if (end) unusual_ = true;
  };
  for (;;) {
    const std::size_t n = buf_.size();
    const std::size_t lt = buf_.find('<', i);
    if (lt == std::string::npos) {
      scan_ = n;
      return;
    }
    if (lt + 1 >= n) return wait(lt);
    const char after = buf_[lt + 1];
    if (after == '!' || after == '?') {
      const std::size_t past = PastSpecialMarkup(buf_, lt);
      if (past == kNeedMore) return wait(lt);
      if (past == std::string::npos) {
        unusual_ = true;
        return;
      }
      if (past != lt) {
        i = past;
        continue;
      }
    }
    const bool end_tag = after == '/';
    const std::size_t j = TagEnd(buf_, lt);
    if (j == kNeedMore) return wait(lt);
    const bool empty = !end_tag && buf_[j - 1] == '/';
    const std::size_t name_start = lt + (end_tag ? 2 : 1);
    std::size_t name_end = name_start;
    auto ends_name = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>'; };
    while (name_end < j && !ends_name(buf_[name_end])) ++name_end;
    const std::string_view name(buf_.data() + name_start, name_end - name_start);
    const std::size_t colon = name.find(':');
    const std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
    i = j + 1;
    // Pieces end after a paragraph or a table only.
    const bool block = local == "p" || local == "tbl";
    if (end_tag) {
      if (in_body_ && depth_ == 2) {
        if (local != "body") {
          unusual_ = true;
          return;
        }
        std::string last = held_ ? std::move(*held_) : std::string();
        held_.reset();
        last.append(buf_, 0, lt);
        pieces_.push_back(std::move(last));
        tail_ = buf_.substr(lt);
        buf_.clear();
        buf_.shrink_to_fit();
        ended_ = true;
        return;
      }
      if (--depth_ < 0) {
        unusual_ = true;
        return;
      }
      if (in_body_ && depth_ == 2 && block && i >= piece_) {
        Cut(i);
        i = 0;
      }
      continue;
    }
    if (empty) {
      if (in_body_ && depth_ == 2 && block && i >= piece_) {
        Cut(i);
        i = 0;
      }
      continue;
    }
    ++depth_;
    if (depth_ == 1) root_name_ = name;
    if (depth_ == 2 && !in_body_) {
      if (local != "body") {
        unusual_ = true;
        return;
      }
      in_body_ = true;
      body_name_ = name;
      head_ = buf_.substr(0, i);
      buf_.erase(0, i);
      i = 0;
    }
  }
}

namespace {

struct Item {
  std::string text;
  std::unique_ptr<XmlPart> xml;
  bool last = false;       // it ends the body
  bool failed = false;     // it does not parse
  std::exception_ptr error;  // what else went wrong (out of memory), for the reader to throw
  std::shared_ptr<BodyFragment> walked;
  enum State { kCut, kParsing, kParsed, kWalking, kDone } state = kCut;
};

}  // namespace

struct BodyPieceReader::Shared {
  Shared(Package& p, std::string n, const ReadLimits& l) : pkg(p), name(std::move(n)), limits(l), cutter(l.piece_bytes) {}

  Package& pkg;
  std::string name;
  ReadLimits limits;
  BodyCutter cutter;  // used by the one thread that inflates
  std::unique_ptr<Package::Stream> stream;

  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Item> items;
  bool head_known = false, produced_all = false, unusual = false, stop = false;
  std::string head, closers, tail;
  std::exception_ptr stream_error;
  std::size_t ahead = 1;  // pieces cut and not yet taken, at most
  BodyPieceReader::Walk walk;  // set once, under the mutex
  std::vector<std::thread> threads;

  // Inflates and cuts the next stretch of the part; false once nothing more comes.
  bool Pump() {
    constexpr std::size_t kChunk = std::size_t{128} << 10;
    std::string chunk;
    std::exception_ptr error;
    bool more = false, usual = false;
    try {
      more = stream->Next(chunk, kChunk);
      usual = cutter.Feed(chunk, !more);
    } catch (...) {
      error = std::current_exception();
    }
    const bool done = error || !usual || !more;
    std::lock_guard lock(mutex);
    for (std::string& p : cutter.pieces()) items.push_back(Item{std::move(p)});
    if (cutter.ended() && !cutter.pieces().empty()) items.back().last = true;
    cutter.pieces().clear();
    if (!head_known && (!cutter.head().empty() || done)) {
      head_known = true;
      head = cutter.head();
      closers = cutter.Closers();
    }
    if (done) {
      produced_all = true;
      stream_error = error;
      unusual = !error && cutter.unusual();
      tail = cutter.tail();
      stream.reset();
    }
    changed.notify_all();
    return !done;
  }

  void Parse(Item& item) {
    try {
      item.xml = ParseXml(head + item.text + closers, name, limits);
    } catch (const InputError&) {
      item.failed = true;
    } catch (...) {
      item.error = std::current_exception();
    }
    item.text = std::string();
  }

  // Walks a parsed piece. Should the walk fail (out of memory), the piece is left unwalked: the
  // reader then walks it in place, and meets the failure there.
  static void WalkItem(Item& item, const BodyPieceReader::Walk& walk) {
    if (!item.xml || !walk) return;
    try {
      item.walked = walk(item.xml->doc.document_element().child("w:body"), item.last);
    } catch (...) {
      item.walked = nullptr;
    }
  }

  void Inflater() {
    for (;;) {
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stop || items.size() < ahead; });
        if (stop) return;
      }
      if (!Pump()) return;
    }
  }

  // Parses pieces and walks them, the one nearest the reader first.
  void Parser() {
    std::unique_lock lock(mutex);
    for (;;) {
      Item* next = nullptr;
      changed.wait(lock, [&] {
        if (stop) return true;
        for (Item& it : items)
          if (it.state == Item::kCut || (it.state == Item::kParsed && walk)) {
            next = &it;
            return true;
          }
        return produced_all;
      });
      if (!next) return;
      if (next->state == Item::kCut) {
        next->state = Item::kParsing;
        lock.unlock();
        Parse(*next);
        lock.lock();
        next->state = Item::kParsed;
      } else {
        next->state = Item::kWalking;
        const Walk& w = walk;
        lock.unlock();
        WalkItem(*next, w);
        lock.lock();
        next->state = Item::kDone;
      }
      changed.notify_all();
    }
  }
};

BodyPieceReader::BodyPieceReader(Package& pkg, std::string name, const ReadLimits& limits)
    : s_(std::make_unique<Shared>(pkg, std::move(name), limits)) {}

BodyPieceReader::~BodyPieceReader() {
  {
    std::lock_guard lock(s_->mutex);
    s_->stop = true;
  }
  s_->changed.notify_all();
  for (std::thread& t : s_->threads) t.join();
}

std::unique_ptr<XmlPart> BodyPieceReader::Head() {
  Shared& s = *s_;
  if (s.limits.piece_bytes == 0) return nullptr;
  s.stream = s.pkg.Open(s.name);
  if (s.stream->StatedSize() <= 2 * s.limits.piece_bytes) {
    s.stream.reset();
    return nullptr;
  }
  const int jobs = engine::Jobs();
  if (jobs > 1) {
    // Each parser parses and walks; the reader only joins what they walked. Inflating keeps up
    // with three of them: more only hold more pieces in memory.
    const int parsers = std::clamp(jobs - 1, 1, 3);
    s.ahead = 2 * static_cast<std::size_t>(parsers) + 2;
    s.threads.emplace_back([&s] { s.Inflater(); });
    for (int k = 0; k < parsers; ++k) s.threads.emplace_back([&s] { s.Parser(); });
    std::unique_lock lock(s.mutex);
    s.changed.wait(lock, [&] { return s.head_known; });
  } else {
    while (!s.head_known) s.Pump();
  }
  // The head stays the inflating thread's until it is known; from then on it is only read.
  const std::string& head = s.head;
  if (head.empty()) return nullptr;
  const bool utf8 = !(head.size() >= 2 && (static_cast<unsigned char>(head[0]) >= 0xFE || static_cast<unsigned char>(head[1]) == 0));
  if (!utf8) return nullptr;
  try {
    return ParseXml(head + s.closers, s.name, s.limits);
  } catch (const InputError&) {
    return nullptr;
  }
}

void BodyPieceReader::WalkWith(Walk walk) {
  std::lock_guard lock(s_->mutex);
  s_->walk = std::move(walk);
  s_->changed.notify_all();
}

BodyPieceReader::Piece BodyPieceReader::Next() {
  Shared& s = *s_;
  std::unique_lock lock(s.mutex);
  if (s.threads.empty()) {
    while (s.items.empty() && !s.produced_all) {
      lock.unlock();
      s.Pump();
      lock.lock();
    }
    if (!s.items.empty() && s.items.front().state == Item::kCut) s.Parse(s.items.front());
  } else {
    // A piece parsed and not yet walked is walked here rather than waited for.
    s.changed.wait(lock, [&] {
      if (s.items.empty()) return s.produced_all;
      const Item::State st = s.items.front().state;
      return st == Item::kDone || st == Item::kParsed;
    });
  }
  if (!s.items.empty() && s.items.front().state != Item::kDone && s.items.front().state != Item::kWalking) {
    // Parsed here or by a parser, walked here.
    Item& front = s.items.front();
    front.state = Item::kWalking;
    const Walk& w = s.walk;
    lock.unlock();
    Shared::WalkItem(front, w);
    lock.lock();
    front.state = Item::kDone;
  }
  if (s.items.empty()) {
    if (s.stream_error) std::rethrow_exception(s.stream_error);
    if (s.unusual) return {nullptr, true};
    // What surrounds the body must parse as the part's own text.
    try {
      ParseXml(s.head + s.tail, s.name, s.limits);
    } catch (const InputError&) {
      return {nullptr, true};
    }
    return {};
  }
  Item item = std::move(s.items.front());
  s.items.pop_front();
  s.changed.notify_all();
  if (item.error) std::rethrow_exception(item.error);
  if (item.failed) return {nullptr, true};
  return {std::move(item.xml), false, std::move(item.walked)};
}

}  // namespace engine::ooxml
