/*
 * Turns the XML of a story into text with shared attributes, where the ends of paragraphs, cells
 * and rows are characters of their own. Text goes through Emit, which joins neighbours whose
 * attributes are the same object, and Flush, which hands runs to the story builder or to a
 * BodyFragment. Equal formatting and revisions are therefore shared wherever possible. A body is
 * read with BeginBody, one or more pieces and EndBody; WalkPiece can read a piece apart, and
 * JoinPiece then adds it in document order. What is passed over is reported to a sink.
 */
#include "engine/ooxml/read_document.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <tuple>
#include <unordered_set>

#include "engine/ooxml/read_document_impl.h"
#include "engine/ooxml/read_props.h"

namespace engine::ooxml {

// Repeats of a message for the same part raise its count and add no entry. index_ holds positions
// in list_, so the size is taken before the entry is appended, and list_ keeps the order of first
// appearance.
void DiagnosticSink::Add(const std::string& part, const std::string& message) {
  auto key = std::make_pair(part, message);
  auto it = index_.find(key);
  if (it != index_.end()) {
    ++list_[it->second].count;
    return;
  }
  index_.emplace(key, list_.size());
  list_.push_back({part, message, 1});
}

// Adds counts for messages both sinks have, so 2 and 3 become 5, and appends the others in their
// order. The other sink is left empty.
void DiagnosticSink::Merge(DiagnosticSink&& other) {
  for (Diagnostic& d : other.list_) {
    auto key = std::make_pair(d.part, d.message);
    auto it = index_.find(key);
    if (it != index_.end()) {
      list_[it->second].count += d.count;
      continue;
    }
    index_.emplace(std::move(key), list_.size());
    list_.push_back(std::move(d));
  }
  other.list_.clear();
  other.index_.clear();
}

namespace {

// Namespaces whose elements a reader that does not know them may skip (Office extensions).
bool ExtensionPrefix(std::string_view name) {
  // A name such as "w14:x" counts as an extension and "w:x" does not. A name without a prefix
  // doesn't either, so Unknown reports it.
  std::size_t colon = name.find(':');
  if (colon == std::string_view::npos) return false;
  std::string_view p = name.substr(0, colon);
  return p != "w" && p != "r" && p != "mc" && p != "m";
}

}  // namespace

// Elements that carry nothing the model keeps: bookmarks, comment anchors, proofing marks,
// range markers, and the property elements handled by their parents.
bool PassedOverSilently(const char* name) {
  static const std::unordered_set<std::string_view> kNames = {
      "w:bookmarkStart", "w:bookmarkEnd", "w:commentRangeStart", "w:commentRangeEnd", "w:proofErr",
      "w:permStart", "w:permEnd", "w:moveFromRangeStart", "w:moveFromRangeEnd", "w:moveToRangeStart",
      "w:moveToRangeEnd", "w:customXmlInsRangeStart", "w:customXmlInsRangeEnd", "w:customXmlDelRangeStart",
      "w:customXmlDelRangeEnd", "w:customXmlMoveFromRangeStart", "w:customXmlMoveFromRangeEnd",
      "w:customXmlMoveToRangeStart", "w:customXmlMoveToRangeEnd", "w:lastRenderedPageBreak", "w:pPr", "w:rPr",
      "w:sdtPr", "w:sdtEndPr", "w:smartTagPr", "w:customXmlPr", "w:tblPr", "w:tblGrid", "w:trPr", "w:tcPr",
      "w:tblPrEx", "w:annotationRef", "w:commentReference", "w:sectPr", "w:noProof", "w:separator",
      "w:continuationSeparator", "w:dayShort", "w:monthShort", "w:yearShort", "w:dayLong", "w:monthLong",
      "w:yearLong", "w:pgNum", "w:contentPart", "w:fldData", "w:ffData"};
  return kNames.count(name) != 0;
}

StoryReader::Impl::Impl(Package& package, const XmlPart& part, DiagnosticSink& sink, Definitions& defs)
    : package_(package), part_(part), sink_(sink), defs_(defs) {
  auto rels = std::make_shared<std::map<std::string, Relationship>>();
  // If an id occurs twice, the first relationship stays.
  for (auto& r : package_.Relationships(part_.name)) rels->emplace(r.id, std::move(r));
  rels_ = std::move(rels);
  empty_char_ = std::make_shared<const CharProps>();
  empty_para_ = std::make_shared<const ParaProps>();
}

// Takes a relationship map that is already read, so the readers of pieces and nested content share
// one.
StoryReader::Impl::Impl(Package& package, const XmlPart& part, DiagnosticSink& sink, Definitions& defs,
                        std::shared_ptr<const std::map<std::string, Relationship>> rels)
    : package_(package), part_(part), sink_(sink), defs_(defs), rels_(std::move(rels)) {
  empty_char_ = std::make_shared<const CharProps>();
  empty_para_ = std::make_shared<const ParaProps>();
}

StoryReader::Impl::Impl(const Impl& outer, Nested)
    : Impl(outer.package_, outer.part_, outer.sink_, outer.defs_, outer.rels_) {
  // The nested reader builds a story of its own but counts towards the outer reader's fragment and
  // lists kept parts there. to_fragment_ is not copied, as that would send its text into the
  // fragment too.
  fragment_ = outer.fragment_;
}

// Reads one piece with a reader of its own, leaving text, reports, counts and names of parts to
// keep in the fragment. An exception is not passed on: it marks the fragment failed, and JoinPiece
// then refuses it.
std::shared_ptr<BodyFragment> StoryReader::Impl::WalkPiece(
    Package& package, const XmlPart& part, Definitions& defs,
    std::shared_ptr<const std::map<std::string, Relationship>> rels, const pugi::xml_node& body, bool last) {
  auto f = std::make_shared<BodyFragment>();
  f->last = last;
  try {
    f->walker = std::unique_ptr<Impl>(new Impl(package, part, f->sink, defs, std::move(rels)));
    Impl& w = *f->walker;
    w.fragment_ = f.get();
    w.to_fragment_ = true;
    w.BodyPiece(body, last);
  } catch (...) {
    f->failed = true;
  }
  return f;
}

// A piece's reader starts with nothing open, so its result fits only where this reader has no
// field, link, comment or move range, table or revision open. The last thing emitted, if any, must
// also have been a mark, so that no run of text crosses the cut.
bool StoryReader::Impl::AtCleanCut() const {
  return fields_.empty() && !hyperlink_ && open_comments_.empty() && !comments_ && move_from_.empty() &&
         move_to_.empty() && depth_ == 0 && !ins_ && !del_ && (!pending_attrs_ || pending_attrs_->mark);
}

// Adds a piece read by WalkPiece as if it had been read here. Each refusal comes before this
// reader is changed, so after false the same piece can still be read in place with BodyPiece.
// Pieces must be joined in document order, and each one only once, as its contents are moved out.
bool StoryReader::Impl::JoinPiece(BodyFragment& f, bool last) {
  if (f.failed || f.last != last || !AtCleanCut()) return false;
  if (!f.keeps.empty()) {
    // Kept as the walk in place keeps them; should one be reported, the walk in place reports it
    // among its own reports, in order.
    DiagnosticSink reports;
    std::map<std::string, PartData> kept;
    for (const std::string& name : f.keeps) KeepInto(kept, name, reports);
    if (!reports.empty()) return false;
    defs_.kept_parts.merge(kept);
  }
  Impl& w = *f.walker;
  // The piece's units are charged only now, so a refused piece costs the package nothing.
  package_.CountModel(f.counted);
  sink_.Merge(std::move(f.sink));
  // A piece without text must leave this reader's pending run alone; taking over its empty one
  // would lose that run.
  if (!f.appends.empty() || !w.pending_.empty()) {
    // What was left unflushed ends a paragraph or a row, and no text runs on with a mark: it is
    // flushed before the piece's first text, as the walk in place would.
    Flush();
    // The fragment stores the length of each run, not its start: lengths 5 and 3 are cut at 0 and
    // 5. The runs go straight to the story because their units are already in f.counted.
    std::size_t at = 0;
    for (const auto& [n, attrs] : f.appends) {
      story_.Append(std::u16string_view(f.text).substr(at, n), attrs);
      at += n;
    }
    // The piece's last run was never flushed and so not counted; this reader's next Flush does
    // both.
    pending_ = std::move(w.pending_);
    pending_attrs_ = std::move(w.pending_attrs_);
  }
  // Whatever the piece left open goes on into the next one.
  fields_ = std::move(w.fields_);
  hyperlink_ = std::move(w.hyperlink_);
  open_comments_ = std::move(w.open_comments_);
  comments_ = std::move(w.comments_);
  move_from_ = std::move(w.move_from_);
  move_to_ = std::move(w.move_to_);
  // Only the last piece has read the body's section, which EndBody may still need.
  if (f.last) {
    final_section_ = std::move(w.final_section_);
    final_section_change_ = std::move(w.final_section_change_);
  }
  final_done_ = final_done_ || w.final_done_;
  f.walker.reset();
  return true;
}

Story StoryReader::Impl::ReadBody(const pugi::xml_node& body) {
  BeginBody();
  BodyPiece(body, true);
  return EndBody();
}

void StoryReader::Impl::BeginBody() {
  story_ = Story::Builder();
  final_done_ = false;
  final_section_ = nullptr;
  final_section_change_ = nullptr;
}

// The final section and paragraph are found before the walk, because Paragraph compares each node
// with the one and attaches the other. In an earlier piece the final paragraph stays null, so none
// is taken for the end of the body. A body without w:sectPr gets default section properties.
void StoryReader::Impl::BodyPiece(const pugi::xml_node& body, bool last) {
  final_paragraph_ = pugi::xml_node();
  if (last) {
    pugi::xml_node sect = body.child("w:sectPr");
    final_section_ = std::make_shared<const SectionProps>(sect ? Section(sect) : SectionProps());
    final_section_change_ = sect ? SectionChange(sect) : nullptr;
    final_paragraph_ = LastParagraph(body);
  }
  Blocks(body);
}

Story StoryReader::Impl::EndBody() {
  if (!final_done_) {
    // The body ended with a table or held nothing: the story still ends with a paragraph.
    auto para = std::make_shared<ParaProps>();
    para->section = final_section_ ? final_section_ : std::make_shared<const SectionProps>();
    // The last argument marks this paragraph as implied, as the source doesn't contain it.
    EmitMark(MarkKind::Paragraph, std::move(para), empty_char_, nullptr, nullptr, nullptr, final_section_change_,
             nullptr, true);
  }
  // Emit holds back the latest run, which would be missing from the story without this.
  Flush();
  return story_.Finish();
}

Story StoryReader::Impl::ReadHeaderFooter(const pugi::xml_node& root) {
  // Replaces the id a previous ReadNotes may have left in the reader.
  note_id_ = -1;
  return ReadStoryOf(root);
}

std::map<int, Story> StoryReader::Impl::ReadNotes(const pugi::xml_node& root, bool endnotes) {
  std::map<int, Story> out;
  const char* tag = endnotes ? "w:endnote" : "w:footnote";
  for (pugi::xml_node n = root.child(tag); n; n = n.next_sibling(tag)) {
    std::string_view type = n.attribute("w:type").value();
    // Notes of other types, such as separators, are not content and are left out, as are notes
    // without a readable id.
    if (!type.empty() && type != "normal") continue;
    auto id = Int(n.attribute("w:id").value());
    if (!id) continue;
    // Set before the note is read, since the walk gets them from the reader and not as arguments.
    note_id_ = *id;
    note_endnote_ = endnotes;
    out.emplace(*id, ReadStoryOf(n));
  }
  return out;
}

// A story of its own (a note, a header): the blocks of `root`, ending with a paragraph mark.
Story StoryReader::Impl::ReadStoryOf(const pugi::xml_node& root) {
  story_ = Story::Builder();
  // With no final section, Paragraph adds none to the last paragraph; sections of this kind belong
  // to the body.
  final_section_ = nullptr;
  final_done_ = false;
  final_paragraph_ = LastParagraph(root);
  Blocks(root);
  if (!final_done_) EmitMark(MarkKind::Paragraph, empty_para_, empty_char_, nullptr, nullptr, nullptr, nullptr);
  Flush();
  return story_.Finish();
}

// Hands the pending run on and counts it: 10 characters cost 26 units. pending_attrs_ is kept on
// purpose, because later text may go on with the same attributes and AtCleanCut looks there for
// the last mark.
void StoryReader::Impl::Flush() {
  if (pending_.empty()) return;
  // Each run costs the model its formatting besides its characters: counted as 16 of them.
  const std::uint64_t units = pending_.size() + 16;
  // The two tests differ for a reader nested in a piece: it counts towards the fragment but writes
  // to its own story.
  if (fragment_) fragment_->counted += units;
  else package_.CountModel(units);
  if (to_fragment_) {
    fragment_->text.append(pending_);
    fragment_->appends.emplace_back(pending_.size(), pending_attrs_);
  } else {
    story_.Append(pending_, pending_attrs_);
  }
  pending_.clear();
}

// Compares attributes by address, which works because MakeAttrs returns the same object for the
// same parts. A long run is passed on once it reaches 4096 units, so the buffer does not grow with
// the document.
void StoryReader::Impl::Emit(std::u16string_view text, const AttrPtr& attrs) {
  if (text.empty()) return;
  if (attrs != pending_attrs_) {
    Flush();
    pending_attrs_ = attrs;
  }
  pending_.append(text);
  if (pending_.size() >= 4096) Flush();
}

// Combines the given parts with the link and comments now open in the reader, so those must be up
// to date before the call. The cache key is made of addresses; each cached entry owns the objects
// behind them, so no address can be reused for something else while its entry lives.
AttrPtr StoryReader::Impl::MakeAttrs(std::shared_ptr<const CharProps> props, std::shared_ptr<const RevisionMark> ins,
                  std::shared_ptr<const RevisionMark> del, std::shared_ptr<const PropertyChange> change,
                  std::shared_ptr<const MarkProps> mark, std::shared_ptr<const ObjectData> object,
                  std::shared_ptr<const NoteRef> note) {
  if (!props) props = empty_char_;
  // Built before the arguments are moved from, as they are null afterwards.
  auto key = std::make_tuple(props.get(), ins.get(), del.get(), change.get(), mark.get(), object.get(), note.get(),
                             hyperlink_.get(), comments_.get());
  auto it = attrs_cache_.find(key);
  if (it != attrs_cache_.end()) return it->second;
  auto a = std::make_shared<Attributes>();
  a->props = std::move(props);
  a->insertion = std::move(ins);
  a->deletion = std::move(del);
  a->change = std::move(change);
  a->mark = std::move(mark);
  a->object = std::move(object);
  a->note = std::move(note);
  a->hyperlink = hyperlink_;
  a->comments = comments_;
  AttrPtr out = a;
  // Marks, objects and notes are one character each: caching them gains nothing.
  if (!out->mark && !out->object && !out->note) {
    // Clearing keeps the cache bounded. Attributes already in use live on through their other
    // owners; the same formatting merely gets a new object next time, and with it a new run.
    if (attrs_cache_.size() > 4096) attrs_cache_.clear();
    attrs_cache_.emplace(key, out);
  }
  return out;
}

// Emits the single character that ends a paragraph, cell or row, with its properties in the
// attributes. Each call makes a new MarkProps, so two marks in a row never merge into one run.
void StoryReader::Impl::EmitMark(MarkKind kind, std::shared_ptr<const ParaProps> para, std::shared_ptr<const CharProps> rpr,
              std::shared_ptr<const RevisionMark> ins, std::shared_ptr<const RevisionMark> del,
              std::shared_ptr<const CellProps> cell, std::shared_ptr<const PropertyChange> change,
              std::shared_ptr<const RowProps> row, bool implied) {
  auto mark = std::make_shared<MarkProps>();
  mark->kind = kind;
  mark->implied = implied;
  mark->table_depth = depth_;
  mark->para = para ? std::move(para) : empty_para_;
  mark->cell = std::move(cell);
  mark->row = std::move(row);
  auto saved = hyperlink_;
  // A mark is not part of a link, even when one is still open; MakeAttrs would otherwise pick it
  // up.
  hyperlink_ = nullptr;
  // Cells and rows share one character, and only the kind in MarkProps tells them apart.
  const char16_t c = kind == MarkKind::Paragraph ? kParagraphMark : kCellOrRowMark;
  Emit(std::u16string_view(&c, 1), MakeAttrs(std::move(rpr), std::move(ins), std::move(del), std::move(change), mark));
  hyperlink_ = saved;
}

// Short keys (within std::string's own buffer, no allocation each) for the usual marks: kind,
// 'S', the author's number (one of the first 64 seen) in two bytes, a date written "YYYY-MM-DDTHH:MM:SSZ" as seven bytes of
// two digits each, and for a move 'M' and its name. Any other: kind, 'L', then author, date and
// move name, each ended by a character no attribute value holds.
void StoryReader::Impl::MarkKey(RevisionKind kind, const char* author, const char* date, bool move,
                                const std::string& name) {
  mark_key_.assign(1, static_cast<char>('0' + static_cast<int>(kind)));
  const std::string_view d(date);
  // The length is tested first, which keeps each index below within the text.
  bool usual = d.size() == 20 && d[4] == '-' && d[7] == '-' && d[10] == 'T' && d[13] == ':' && d[16] == ':' &&
               d[19] == 'Z';
  static constexpr std::size_t kPairs[] = {0, 2, 5, 8, 11, 14, 17};  // two digits at each
  for (std::size_t i : kPairs) usual = usual && d[i] >= '0' && d[i] <= '9' && d[i + 1] >= '0' && d[i + 1] <= '9';
  std::size_t who = 0;
  if (usual) {
    while (who < mark_authors_.size() && mark_authors_[who] != author) ++who;
    // A new author takes the next number while there is room. Beyond that the long form is used,
    // so numbers already given keep their meaning in older keys.
    if (who == mark_authors_.size()) {
      if (who < kMarkAuthors) mark_authors_.emplace_back(author);
      else usual = false;
    }
  }
  if (!usual) {
    mark_key_ += 'L';
    (mark_key_ += author) += '\0';
    (mark_key_ += date) += '\0';
    if (move) (mark_key_ += "move:") += name;
    return;
  }
  mark_key_ += 'S';
  mark_key_ += static_cast<char>(who & 0xff);
  mark_key_ += static_cast<char>(who >> 8);
  // Two digits become one byte: '4' and '7' give 47.
  for (std::size_t i : kPairs) mark_key_ += static_cast<char>((d[i] - '0') * 10 + (d[i + 1] - '0'));
  if (move) (mark_key_ += 'M') += name;
}

// Returns one shared object for equal revisions, which lets neighbouring runs with the same author
// and date share attributes and merge. The w:id is not part of the key.
std::shared_ptr<const RevisionMark> StoryReader::Impl::Mark(const pugi::xml_node& el, RevisionKind kind) {
  const bool from = Is(el, "w:moveFrom"), move = from || Is(el, "w:moveTo");
  std::string name;
  if (move) {
    const auto& open = from ? move_from_ : move_to_;
    if (!open.empty()) {
      // The innermost open range of the same direction names the move.
      name = open.back().second;
    } else if (Is(el.parent(), "w:rPr") && Is(el.parent().parent(), "w:pPr")) {
      // A moved paragraph's mark is read before the range mark that follows its properties.
      const char* start = from ? "w:moveFromRangeStart" : "w:moveToRangeStart";
      if (pugi::xml_node r = el.parent().parent().parent().child(start)) name = r.attribute("w:name").value();
    }
  }
  // The key needs the name before it is moved into the new mark below.
  MarkKey(kind, el.attribute("w:author").value(), el.attribute("w:date").value(), move, name);
  auto it = marks_.find(mark_key_);
  if (it != marks_.end()) return it->second;
  RevisionMark parsed = ParseMark(el, kind);
  parsed.move = move;
  parsed.move_name = std::move(name);
  auto m = std::make_shared<const RevisionMark>(std::move(parsed));
  marks_.emplace(mark_key_, m);
  return m;
}

// Returns true when the element is a range marker, even one that changes nothing, so the caller
// doesn't report it. Move ranges are kept in order of opening, and comment ids sorted without
// duplicates.
bool StoryReader::Impl::RangeMark(const pugi::xml_node& n) {
  const std::string id = n.attribute("w:id").value();
  auto close = [&](std::vector<std::pair<std::string, std::string>>& open) {
    auto it = std::find_if(open.rbegin(), open.rend(), [&](const auto& m) { return m.first == id; });
    // Searches from the newest range back. The base of a reverse iterator lies one past its
    // element, so one more step is needed to erase the element that was found.
    if (it != open.rend()) open.erase(std::next(it).base());
  };
  if (Is(n, "w:moveFromRangeStart") || Is(n, "w:moveToRangeStart")) {
    (Is(n, "w:moveFromRangeStart") ? move_from_ : move_to_).emplace_back(id, n.attribute("w:name").value());
  } else if (Is(n, "w:moveFromRangeEnd") || Is(n, "w:moveToRangeEnd")) {
    close(Is(n, "w:moveFromRangeEnd") ? move_from_ : move_to_);
  } else if (Is(n, "w:commentRangeStart") || Is(n, "w:commentRangeEnd")) {
    std::optional<int> c = Int(n.attribute("w:id").value());
    if (!c) return true;
    // Finds where the id is or belongs: with 2 and 5 open, a start of 3 gives 2, 3, 5. A second
    // start, or an end without a start, changes nothing.
    auto at = std::lower_bound(open_comments_.begin(), open_comments_.end(), *c);
    const bool start = Is(n, "w:commentRangeStart");
    if (start && (at == open_comments_.end() || *at != *c)) open_comments_.insert(at, *c);
    else if (!start && at != open_comments_.end() && *at == *c) open_comments_.erase(at);
    else return true;
    // A new list is made for each change, because attributes of earlier text still hold the old
    // one.
    comments_ = open_comments_.empty() ? nullptr : std::make_shared<const std::vector<int>>(open_comments_);
  } else {
    return false;
  }
  return true;
}

// Sets the insertion or deletion for the children only, then restores the previous one. The two
// have separate slots, so a deletion inside an insertion leaves both in force.
void StoryReader::Impl::UnderRevision(const pugi::xml_node& n, void (Impl::*read)(const pugi::xml_node&)) {
  const bool insertion = Is(n, "w:ins") || Is(n, "w:moveTo");
  auto& slot = insertion ? ins_ : del_;
  auto saved = slot;
  slot = Mark(n, insertion ? RevisionKind::Insertion : RevisionKind::Deletion);
  (this->*read)(n);
  slot = saved;
}

// Returns an earlier object when one of the recent ones is equal, since MakeAttrs tells properties
// apart by address. New ones overwrite the oldest slot in turn.
std::shared_ptr<const CharProps> StoryReader::Impl::CharPropsOf(const pugi::xml_node& rpr) {
  if (!rpr || !rpr.first_child()) return empty_char_;
  CharProps p = ParseRunProps(rpr);
  for (const auto& c : recent_char_)
    if (c && *c == p) return c;
  auto s = std::make_shared<const CharProps>(std::move(p));
  recent_char_[recent_char_next_++ % recent_char_.size()] = s;
  return s;
}

std::shared_ptr<const ParaProps> StoryReader::Impl::ParaPropsOf(const pugi::xml_node& ppr) {
  if (!ppr) return empty_para_;
  ParaProps p = ParseParaProps(ppr);
  if (pugi::xml_node sect = ppr.child("w:sectPr")) p.section = std::make_shared<const SectionProps>(Section(sect));
  // Paragraphs that end a section are neither looked up nor cached, so each keeps its own section
  // object.
  if (!p.section)
    for (const auto& c : recent_para_)
      if (c && *c == p) return c;
  auto s = std::make_shared<const ParaProps>(std::move(p));
  if (!s->section) recent_para_[recent_para_next_++ % recent_para_.size()] = s;
  return s;
}

// Keeps a part (and the parts its relationships name) for writing.
void StoryReader::Impl::Keep(const std::string& name) {
  // A piece only notes the name; JoinPiece reads the part when it accepts the piece.
  if (fragment_) fragment_->keeps.push_back(name);
  else KeepInto(defs_.kept_parts, name, sink_);
}

// Does nothing for a part already kept in either map or absent from the package. A failed read is
// reported to the given sink, and parts stored before it stay.
void StoryReader::Impl::KeepInto(std::map<std::string, PartData>& into, const std::string& name, DiagnosticSink& sink) {
  auto kept = [&](const std::string& n) { return defs_.kept_parts.count(n) || into.count(n); };
  if (kept(name) || !package_.Has(name)) return;
  try {
    into[name] = PartData{name, package_.ContentType(name), package_.Read(name)};
    std::size_t slash = name.rfind('/');
    // "word/a.xml" gives "word/_rels/a.xml.rels". Without a slash, npos + 1 wraps to 0, and the
    // folder is put before the whole name.
    std::string rels = name.substr(0, slash + 1) + "_rels/" + name.substr(slash + 1) + ".rels";
    if (package_.Has(rels)) {
      into[rels] = PartData{rels, package_.ContentType(rels), package_.Read(rels)};
      // Goes one level deep: targets are kept, but their own relationships are not followed.
      for (const auto& r : package_.Relationships(name))
        if (!r.external && !r.target.empty() && package_.Has(r.target) && !kept(r.target))
          into[r.target] = PartData{r.target, package_.ContentType(r.target), package_.Read(r.target)};
    }
  } catch (const InputError& e) {
    sink.Add(e.part.empty() ? name : e.part, std::string("part not kept: ") + e.what());
  }
}

pugi::xml_node StoryReader::Impl::Choose(const pugi::xml_node& alt) {
  // The first choice wins, and the fallback serves only when there is none. With neither the
  // result is a null node, which the walks treat as empty.
  pugi::xml_node c = alt.child("mc:Choice");
  return c ? c : alt.child("mc:Fallback");
}

// Elements with an extension prefix are dropped without a report; others are reported by name.
void StoryReader::Impl::Unknown(const pugi::xml_node& n) {
  if (ExtensionPrefix(n.name())) return;
  sink_.Add(part_.name, std::string("unknown element ") + n.name() + " passed over");
}

StoryReader::StoryReader(Package& package, const XmlPart& part, DiagnosticSink& sink, Definitions& defs)
    : impl_(std::make_unique<Impl>(package, part, sink, defs)) {}
// Defined here, where Impl is complete, as the owning pointer needs to delete it.
StoryReader::~StoryReader() = default;
Story StoryReader::ReadBody(const pugi::xml_node& body) { return impl_->ReadBody(body); }
void StoryReader::BeginBody() { impl_->BeginBody(); }
void StoryReader::BodyPiece(const pugi::xml_node& body, bool last) { impl_->BodyPiece(body, last); }
Story StoryReader::EndBody() { return impl_->EndBody(); }
// Uses only what the reader was made with, not the story it is building, and so can be const.
std::shared_ptr<BodyFragment> StoryReader::WalkPiece(const pugi::xml_node& body, bool last) const {
  return Impl::WalkPiece(impl_->package(), impl_->part(), impl_->defs(), impl_->rels(), body, last);
}
bool StoryReader::JoinPiece(BodyFragment& fragment, bool last) { return impl_->JoinPiece(fragment, last); }
Story StoryReader::ReadHeaderFooter(const pugi::xml_node& root) { return impl_->ReadHeaderFooter(root); }
std::map<int, Story> StoryReader::ReadNotes(const pugi::xml_node& root, bool endnotes) {
  return impl_->ReadNotes(root, endnotes);
}

}  // namespace engine::ooxml
