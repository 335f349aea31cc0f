// Revisions as tracked changes: insertion and format change regions around the text they mark,
// deleted text as the content of its region, and the regions listed for text:tracked-changes.
#include "engine/odf/write_text_impl.h"

#include <algorithm>
#include <cstdio>

namespace engine::odf {

namespace {

std::string DateOf(const RevisionMark& m) {
  // ODF requires a date; LibreOffice itself writes the start of 1970 for a change without one.
  if (!m.date) return "1970-01-01T00:00:00";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", m.date->year, m.date->month, m.date->day, m.date->hour,
                m.date->minute, m.date->second);
  return buf;
}

// The author is free text and may hold characters such as & or <, so it is escaped; the date is
// built from numbers and fixed signs and needs none.
std::string ChangeInfo(const RevisionMark& m) {
  return "<office:change-info><dc:creator>" + Esc(m.author.str()) + "</dc:creator><dc:date>" + DateOf(m) +
         "</dc:date></office:change-info>";
}

}  // namespace

// An insertion wins when a run carries a format change too, so a run lies in one region at most.
// Deletions are not looked at here, as DeletedRun writes those. On nullptr kind keeps the caller's
// value, which means nothing then.
const RevisionMark* StoryOut::Tracked(const Attributes& a, RevisionKind* kind) {
  if (a.insertion) {
    *kind = RevisionKind::Insertion;
    return a.insertion.get();
  }
  if (a.change) {
    *kind = RevisionKind::Property;
    return &a.change->mark;
  }
  return nullptr;
}

// Compared through SameRevision, not by address, so neighbouring runs with separate mark objects
// of one revision share a region.
bool StoryOut::IsOpen(RevisionKind kind, const RevisionMark* m) const {
  return open_ && m && open_->kind == kind && open_->mark->SameRevision(*m);
}

void StoryOut::CloseRegion(InlineOut& in) {
  if (!open_) return;
  in.Raw("<text:change-end text:change-id=\"" + open_->id + "\"/>");
  open_.reset();
}

// open_ keeps the address of the mark, not a copy, so the attributes it comes from must outlive
// the region.
void StoryOut::OpenRegion(InlineOut& in, RevisionKind kind, const RevisionMark& m) {
  const std::string id = out_.changes->NewId();
  out_.changes->Add(id, kind, m);
  in.Raw("<text:change-start text:change-id=\"" + id + "\"/>");
  open_ = Open{kind, &m, id};
}

void StoryOut::OpenDeletedParagraph(Deletion& d, Pos at) {
  // marks_ has to be in order of position. The first mark at or after the position ends the
  // paragraph it lies in: with marks at 5 and 12, position 6 finds 12, and position 5 finds the
  // mark at 5 itself. Past the last mark a plain paragraph without a style is written.
  auto it = std::lower_bound(marks_.begin(), marks_.end(), at, [](const Mark& m, Pos p) { return m.pos < p; });
  std::string style;
  d.heading = -1;
  if (it != marks_.end()) {
    const std::size_t idx = static_cast<std::size_t>(it - marks_.begin());
    style = ParaStyle(*it->a, "", MarkText(*it->a, StartOf(idx), it->pos));
    const ParaProps* para = it->a->mark ? it->a->mark->para.get() : nullptr;
    // Outline levels count from 0 in the model and from 1 in the file, so level 0 is written as 1.
    // From 9 up the text is no heading, and d.heading stays -1, which CloseDeletedParagraph reads
    // to choose the matching end tag.
    if (para && para->outline_level && *para->outline_level < 9) d.heading = *para->outline_level;
  }
  d.xml += d.heading >= 0 ? "<text:h" : "<text:p";
  if (!style.empty()) d.xml += " text:style-name=\"" + Esc(style) + "\"";
  if (d.heading >= 0) d.xml += " text:outline-level=\"" + std::to_string(d.heading + 1) + "\"";
  d.xml += ">";
  // Made only after the start tag is in d.xml, since it writes its content on behind it.
  d.in = std::make_unique<InlineOut>(out_, d.xml);
}

void StoryOut::CloseDeletedParagraph(Deletion& d) {
  d.in->CloseAll();
  d.xml += d.heading >= 0 ? "</text:h>" : "</text:p>";
}

// The region is listed only now because its content was not complete earlier; the text:change
// pointing to it by id is already in the text. Text that had been inserted before it was deleted
// passes its insertion along.
void StoryOut::EndDeletion() {
  if (!deletion_) return;
  CloseDeletedParagraph(*deletion_);
  const Attributes& a = *deletion_->attrs;
  out_.changes->Add(deletion_->id, RevisionKind::Deletion, *a.deletion, deletion_->xml, a.insertion.get());
  deletion_.reset();
}

// The returned id must reach CloseParagraphMark, which writes the matching end. It is empty when
// the mark has no earlier paragraph properties, is itself inserted or deleted, or when the
// paragraph's last character already carries the same change. An empty paragraph has no such
// character, hence the test against start.
std::string StoryOut::OpenParagraphChange(InlineOut& in, const Mark& end, Pos start) {
  const Attributes& ma = *end.a;
  if (!ma.change || !ma.change->old_para || ma.insertion || ma.deletion) return {};
  if (end.pos > start && story_.AttrsAt(end.pos - 1)->change &&
      story_.AttrsAt(end.pos - 1)->change->mark.SameRevision(ma.change->mark))
    return {};
  std::string id = out_.changes->NewId();
  out_.changes->AddParagraphChange(id, ma.change->mark);
  in.Raw("<text:change-start text:change-id=\"" + id + "\"/>");
  return id;
}

// The deleted text goes into the region's own content, while the story gets only a text:change
// where it stood. Runs following each other share one region as long as both the deletion and any
// earlier insertion are the same revisions. The address of the attributes is kept until
// EndDeletion, so they must stay valid until then.
void StoryOut::DeletedRun(InlineOut& in, Pos pos, std::u16string_view text, const Attributes& a, bool own_ref) {
  if (deletion_) {
    const Attributes& d = *deletion_->attrs;
    const bool same_insertion = d.insertion ? a.insertion && d.insertion->SameRevision(*a.insertion) : !a.insertion;
    if (!d.deletion->SameRevision(*a.deletion) || !same_insertion) EndDeletion();
  }
  if (!deletion_) {
    // Any open insertion or format change region is closed first, so the deletion's point stands
    // outside it.
    CloseRegion(in);
    deletion_ = std::make_unique<Deletion>();
    deletion_->id = out_.changes->NewId();
    deletion_->attrs = &a;
    in.Raw("<text:change text:change-id=\"" + deletion_->id + "\"/>");
    OpenDeletedParagraph(*deletion_, pos);
  }
  std::size_t from = 0;
  // Runs one step past the end so that the last piece is written too. With pos 10 and the text a,
  // b, paragraph mark, c, it writes "ab", closes that paragraph, opens one for position 13 and
  // writes "c". Text ending in a mark leaves an empty last paragraph, which preserves the deleted
  // break.
  for (std::size_t c = 0; c <= text.size(); ++c) {
    if (c < text.size() && text[c] != kParagraphMark) continue;
    deletion_->in->Run(text.substr(from, c - from), a, own_ref && from == 0);
    if (c < text.size()) {
      CloseDeletedParagraph(*deletion_);
      OpenDeletedParagraph(*deletion_, pos + static_cast<Pos>(c) + 1);
    }
    from = c + 1;
  }
}

// A pending deletion ends first, so that later deleted text starts a region of its own. For
// untracked text m is null, IsOpen is false and any open region closes before the run.
void StoryOut::TrackedRun(InlineOut& in, std::u16string_view text, const Attributes& a, bool own_ref) {
  EndDeletion();
  RevisionKind kind = RevisionKind::Insertion;
  const RevisionMark* m = Tracked(a, &kind);
  if (!IsOpen(kind, m)) {
    CloseRegion(in);
    if (m) OpenRegion(in, kind, *m);
  }
  in.Run(text, a, own_ref);
}

// A region of the same revision stays open across the break when another paragraph follows.
// Otherwise it closes here, as it does at a deleted mark, for which m is null.
void StoryOut::CloseParagraphMark(InlineOut& in, const Attributes& ma, bool next_paragraph,
                                  const std::string& paragraph_change) {
  RevisionKind kind = RevisionKind::Insertion;
  const RevisionMark* m = ma.deletion ? nullptr : Tracked(ma, &kind);
  if (!(IsOpen(kind, m) && next_paragraph)) CloseRegion(in);
  if (m && !open_) {
    // An inserted mark whose text was not inserted opens its region here, at the paragraph's end,
    // so that it runs over the break into the next paragraph. A changed mark gets an empty region
    // in place, unless the paragraph already has a change of its own to close.
    if (kind == RevisionKind::Insertion && next_paragraph) {
      OpenRegion(in, kind, *m);
    } else if (kind == RevisionKind::Property && paragraph_change.empty()) {
      OpenRegion(in, kind, *m);
      CloseRegion(in);
    }
  }
  if (!paragraph_change.empty()) in.Raw("<text:change-end text:change-id=\"" + paragraph_change + "\"/>");
}

// The content is XML already and goes in unescaped. A region for deleted text that had been
// inserted holds both elements, the form the reader keeps as deleted_insertion.
void ChangeList::Add(const std::string& id, RevisionKind kind, const RevisionMark& mark, const std::string& content,
                     const RevisionMark* also_inserted) {
  xml_ += "<text:changed-region xml:id=\"" + id + "\" text:id=\"" + id + "\">";
  switch (kind) {
    case RevisionKind::Insertion:
      xml_ += "<text:insertion>" + ChangeInfo(mark) + "</text:insertion>";
      break;
    case RevisionKind::Deletion:
      xml_ += "<text:deletion>" + ChangeInfo(mark) + content + "</text:deletion>";
      if (also_inserted) xml_ += "<text:insertion>" + ChangeInfo(*also_inserted) + "</text:insertion>";
      break;
    case RevisionKind::Property:
      xml_ += "<text:format-change>" + ChangeInfo(mark) + "</text:format-change>";
      break;
  }
  xml_ += "</text:changed-region>";
}

// The extra attribute sets this region apart from a format change on text, so that reading it back
// puts the change onto the paragraph mark.
void ChangeList::AddParagraphChange(const std::string& id, const RevisionMark& mark) {
  xml_ += "<text:changed-region xml:id=\"" + id + "\" text:id=\"" + id + "\" " + kParagraphChange +
          "=\"true\"><text:format-change>" + ChangeInfo(mark) + "</text:format-change></text:changed-region>";
}

}  // namespace engine::odf
