// The selection of a document: its unit movements, GoTo and NextRevision.

#include <algorithm>

#include "host/embedded/objects.h"
#include "host/embedded/span.h"
#include "host/embedded/units.h"

namespace host::embedded {

namespace {

void CheckExtend(std::int32_t extend) {
  if (extend != wdMove && extend != wdExtend)
    Fail(kErrBadParameter, "The movement " + std::to_string(extend) + " is not available");
}

class SelectionObj : public SpanObj<SelectionImpl> {
 public:
  SelectionObj(HostPtr host, DocPtr doc) : SpanObj(Anchor{std::move(host), doc, doc->selection, {}}) {}

  host::Range Range() override {
    Open();
    return MakeRange(a_.host, a_.doc, B().start, B().end, true);
  }
  void Collapse(std::int32_t direction) override {
    const Pos length = Open().Length();
    if (direction == wdCollapseEnd) {
      B().start = B().end == length && length > 0 ? length - 1 : B().end;
      B().end = B().start;
    } else if (direction == wdCollapseStart) {
      B().end = B().start;
    } else {
      Fail(kErrBadParameter, "The collapse direction " + std::to_string(direction) + " is not available");
    }
  }
  void WholeStory() override {
    const Pos length = Open().Length();
    B().start = 0;
    B().end = length;
  }
  // HomeKey is StartOf with Word's other default unit.
  std::int32_t HomeKey(const HomeKeyArgs& args) override { return ToStartOf(args.Unit, args.Extend); }
  std::int32_t StartOf(const UnitExtend& args) override { return ToStartOf(args.Unit, args.Extend); }
  std::int32_t EndOf(const UnitExtend& args) override;
  std::int32_t MoveLeft(const MoveArgs& args) override { return Move(args, -1); }
  std::int32_t MoveRight(const MoveArgs& args) override { return Move(args, +1); }
  host::Range GoTo(const GoToArgs& args) override;
  Revision NextRevision(bool wrap) override;

 private:
  // Moves the start to the start of the `unit` holding it; the end along unless extending.
  std::int32_t ToStartOf(std::int32_t unit, std::int32_t extend) {
    Doc& doc = Open();
    CheckExtend(extend);
    const Pos old = B().start;
    const Pos to = UnitAt(*a_.host, doc, unit, B().start).start;
    B().start = to;
    if (extend == wdMove) B().end = to;
    return to - old;
  }
  bool IsParagraphEnd(Pos p) const {
    const char16_t c = a_.doc->model.main.CharAt(p);
    return c == engine::model::kParagraphMark || c == engine::model::kCellOrRowMark;
  }
  std::int32_t Move(const MoveArgs& args, int dir);
  std::int32_t MoveCollapsed(std::int32_t count, int dir);
  std::int32_t MoveEnd(std::int32_t count, int dir);
};

std::int32_t SelectionObj::EndOf(const UnitExtend& args) {
  Doc& doc = Open();
  CheckExtend(args.Extend);
  const Pos old = B().end;
  // The unit holding the end: for lines the character at the end (where the insertion point
  // shows), for the other units the last selected character.
  const Pos probe = args.Unit == wdLine || B().end == B().start ? B().end : B().end - 1;
  Pos to = UnitAt(*a_.host, doc, args.Unit, probe).end;
  if (args.Unit == wdLine && to > 0 && to > B().start && IsParagraphEnd(to - 1)) --to;
  to = std::max(to, B().end);
  if (args.Extend == wdMove) {
    const Pos length = doc.Length();
    if (to == length && length > 0) to = length - 1;  // an insertion point stands before the final mark
    B().start = to;
  }
  B().end = to;
  return to - old;
}

host::Range SelectionObj::GoTo(const GoToArgs& args) {
  Doc& doc = Open();
  if (args.What != wdGoToPage || args.Which != wdGoToAbsolute)
    Fail(kErrBadParameter, "Only absolute page targets are available");
  engine::layout::DocumentLayout& layout = a_.host->Layout(doc);
  const std::int32_t page = std::clamp(args.Count, 1, layout.PageCount());
  const Pos at = layout.PageStart(page);
  B().start = B().end = at;
  return MakeRange(a_.host, a_.doc, at, at);
}

Revision SelectionObj::NextRevision(bool wrap) {
  const Story& story = Open().model.main;
  const Pos from = B().end;
  Pos at = story.NthRevisionStart(story.RevisionStartsBefore(from));
  if (at >= story.Length() && wrap) at = story.NthRevisionStart(0);
  if (at >= story.Length()) return Revision();
  const Span span = story.RevisionAt(at);
  B().start = span.start;
  B().end = span.end;
  return MakeRevision(a_.host, a_.doc, span);
}

// Moves by characters only.
std::int32_t SelectionObj::Move(const MoveArgs& args, int dir) {
  Open();
  CheckExtend(args.Extend);
  if (args.Unit != wdCharacter)
    Fail(kErrBadParameter, "Moving by the unit " + std::to_string(args.Unit) + " is not available");
  const std::int32_t count = std::max(0, args.Count);
  return args.Extend == wdMove ? MoveCollapsed(count, dir) : MoveEnd(count, dir);
}

// Moves an insertion point; the first step collapses a selection. Never past the final mark.
std::int32_t SelectionObj::MoveCollapsed(std::int32_t count, int dir) {
  const Pos length = a_.doc->Length();
  std::int32_t moved = 0;
  Pos at = dir < 0 ? B().start : B().end;
  if (B().start != B().end && count > 0) {
    --count;
    ++moved;
  }
  for (; count > 0; --count) {
    const Pos next = at + dir;
    if (next < 0 || next > length - 1) break;
    at = next;
    ++moved;
  }
  B().start = B().end = at;
  return dir * moved;
}

// Extends: the end moves, and moving left past the start takes the start along.
std::int32_t SelectionObj::MoveEnd(std::int32_t count, int dir) {
  const Pos length = a_.doc->Length();
  std::int32_t moved = 0;
  for (; count > 0; --count) {
    if (dir > 0) {
      if (B().end >= length) break;
      ++B().end;
    } else if (B().end > B().start) {
      --B().end;
    } else {
      if (B().start == 0) break;
      --B().start;
    }
    ++moved;
  }
  return dir * moved;
}

}  // namespace

host::Selection MakeSelection(HostPtr host, DocPtr doc) {
  return host::Selection(std::make_shared<SelectionObj>(std::move(host), std::move(doc)));
}

}  // namespace host::embedded
