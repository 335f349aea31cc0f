/*
 * Lists the tracked changes and comments of a .docx as numbered rows and writes them as JSON, CSV
 * or tab-separated lines. RunList reads the file, tries to lay it out for page numbers, has a
 * Lister walk the stories, filters the rows and hands them to FormatList. The Lister works in two
 * passes: its constructor records where notes, text boxes, headers and comments stand, and List
 * then builds rows from those maps. A row's number is its place in the full list, so details such
 * as "under 4" depend on the order of the walk. A page of 0 means unknown, which each format
 * writes in its own way.
 */
#include "app/list_command.h"

#include <cstdio>
#include <exception>
#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <set>

#include "app/message.h"
#include "app/open_input.h"
#include "engine/ooxml/docx_reader.h"
#include "engine/ooxml/read_props.h"
#include "engine/model/header_pages.h"
#include "engine/model/mark_glyphs.h"
#include "engine/model/text.h"

namespace app {

using namespace engine::model;

namespace {

// The revision's text for one line: paragraph marks as ¶, end-of-cell ¤, end-of-row ¦, tabs →,
// breaks ↵ and ↡, objects ◆, note references †; at most 80 characters, the 80th an ellipsis
// when the text is longer.
std::string ShowText(const Story& story, Span span, bool full = false) {
  // In full mode the limit is too large to be reached. Otherwise at most 2 * 80 + 2 = 162 UTF-16
  // units are fetched: even if all were surrogate pairs, that gives 81 characters, enough to tell
  // that the text is longer than 80.
  const std::size_t kMax = full ? std::numeric_limits<std::size_t>::max() / 4 : 80;
  std::u16string text = full ? story.Text(span.start, span.end)
                             : story.Text(span.start, std::min<Pos>(span.end, span.start + 2 * kMax + 2));
  std::vector<char32_t> chars;
  for (std::size_t i = 0; i < text.size();) {
    const Pos at = span.start + static_cast<Pos>(i);
    char32_t c = NextCodePoint(text, i);
    // Cells and rows end in the same character, so only the mark attribute at that position tells
    // which glyph to show.
    const bool row_mark = c == kCellOrRowMark && story.AttrsAt(at)->mark && story.AttrsAt(at)->mark->kind == MarkKind::Row;
    if (char32_t glyph = c < 0x10000 ? MarkGlyph(static_cast<char16_t>(c), row_mark) : 0)
      c = glyph;
    else if (c == kColumnBreak)
      c = U'↡';
    else if (c < 0x20 || c == 0x7F)
      c = U'·';
    chars.push_back(c);
  }
  // The second test catches a span cut by the fetch above. The text then keeps 79 characters and
  // the ellipsis is the 80th.
  bool longer = chars.size() > kMax || span.end - span.start > static_cast<Pos>(text.size());
  if (longer) {
    chars.resize(kMax - 1);
    chars.push_back(U'…');
  }
  std::string out;
  for (char32_t c : chars) AppendUtf8(out, c);
  return out;
}

// Bytes are read as unsigned so that those of a UTF-8 sequence, 0x80 and up, pass through
// unchanged instead of comparing as negative and being escaped as control characters.
std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// Tabs and line ends in an author's name would break the line format.
std::string Field(std::string s) {
  for (char& c : s)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return s;
}

// RFC 4180: quoted when it holds a comma, a quote or a line end; quotes doubled.
std::string CsvField(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// The numbers are used only when the mark has a date but no text for it and is not flagged as
// formatted; 5 March 2024, 9:07 then gives 2024-03-05T09:07:00.
std::string DateText(const RevisionMark& mark) {
  if (!mark.date_text.empty() || !mark.date || mark.date_text_formatted) return engine::ooxml::WrittenDate(mark);
  // A revision made in memory has its date only as numbers.
  const DateTime& d = *mark.date;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", d.year, d.month, d.day, d.hour, d.minute, d.second);
  return buf;
}

// These words are also the keys of the JSON kind counts and what the list filter is given, so
// changing one changes the output and the filtering.
std::string KindOf(const RevisionMark& mark) {
  switch (mark.kind) {
    case RevisionKind::Insertion: return mark.move ? "move-to" : "insertion";
    case RevisionKind::Deletion: return mark.move ? "move-from" : "deletion";
    case RevisionKind::Property: return "format";
  }
  return "format";
}

// Line ends at the end are dropped before the rest become spaces; the other way round, the final
// paragraph mark would leave a trailing space. A body of several paragraphs comes out as one line.
std::string PlainText(const Story& story) {
  std::string out = Utf16ToUtf8(story.Text(0, story.Length()));
  while (!out.empty() && (out.back() == '\r' || out.back() == '\n')) out.pop_back();
  for (char& c : out)
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  return out;
}

// Builds the rows for one document. It keeps references to the document and the layout, so both
// must outlive it and stay unchanged; a null layout only leaves pages unknown.
class Lister {
 public:
  Lister(const Document& doc, const engine::layout::DocumentLayout* layout, bool full)
      : doc_(doc), layout_(layout), full_(full) {
    doc.main.ForEachRun(0, doc.main.Length(), [&](Pos pos, std::u16string_view text, const Attributes& a) {
      if (a.note) note_refs_.emplace(std::pair(a.note->endnote, a.note->id), pos);
      if (!a.object) return;
      // A run may hold several object characters with the same attributes, so each position gets
      // its own entry for each box. Runs come in text order, which gives the boxes their
      // numbering.
      for (Pos p = pos; p < pos + static_cast<Pos>(text.size()); ++p)
        for (const auto& box : a.object->text_boxes.stories) text_boxes_.push_back({box.get(), p});
    });
    // The note references and header places must be complete before the NoteAnchors calls below,
    // which look pages up in them. Without a layout the places stay empty and header pages are 0.
    if (layout_ && !doc_.headers_footers.empty())
      places_ = HeaderFooterFirstPages(doc_, [&](Pos p) { return layout_->PageOf(p); });
    // Comments may be anchored in the notes and headers too; the main text's first.
    NoteAnchors(doc.main, -1);
    for (const auto& [id, note] : doc.footnotes) NoteAnchors(note, PageOfNote(false, id));
    for (const auto& [id, note] : doc.endnotes) NoteAnchors(note, PageOfNote(true, id));
    for (const auto& [name, story] : doc.headers_footers) NoteAnchors(story, PageOfPart(name));
    for (const auto& [story, pos] : text_boxes_) NoteAnchors(*story, layout_ ? layout_->PageOf(pos) : 0);
  }

  // The order of these calls fixes the row numbers: main text, footnotes, endnotes, comments,
  // headers and footers, text boxes. It moves the rows out, so it can be called once per Lister.
  std::vector<ListedRevision> List() {
    Story(doc_.main, "main", -1);
    for (const auto& [id, note] : doc_.footnotes) Story(note, "footnote " + std::to_string(id), PageOfNote(false, id));
    for (const auto& [id, note] : doc_.endnotes) Story(note, "endnote " + std::to_string(id), PageOfNote(true, id));
    Comments();
    for (const auto& [name, story] : doc_.headers_footers) {
      auto part = doc_.defs->kept_parts.find(name);
      // The part's content type decides; a story with no kept part is listed as a header.
      const bool footer = part != doc_.defs->kept_parts.end() && part->second.content_type.find("footer") != std::string::npos;
      Story(story, footer ? "footer" : "header", PageOfPart(name));
    }
    // Text boxes by the place of their shape in the main text, on the page of the shape.
    int number = 0;
    for (const auto& [story, pos] : text_boxes_)
      Story(*story, "text box " + std::to_string(++number), layout_ ? layout_->PageOf(pos) : 0);
    return std::move(out_);
  }

 private:
  // A note takes the page of its reference in the main text, the first one if the id occurs more
  // than once; with no reference or no layout it is 0.
  int PageOfNote(bool endnote, int id) const {
    auto it = note_refs_.find({endnote, id});
    return it != note_refs_.end() && layout_ ? layout_->PageOf(it->second) : 0;
  }

  int PageOfPart(const std::string& part) const {
    auto it = places_.find(part);
    return it == places_.end() ? 0 : it->second.page;
  }

  // Where the comments anchored in `story` stand; `page` as for Row.
  void NoteAnchors(const engine::model::Story& story, int page) {
    // The first story that holds a comment's id keeps it, which is why the constructor visits the
    // main text first. Later runs in that story stretch the span over any gap: runs 10 to 14 and
    // 20 to 25 give 10 to 25.
    story.ForEachRun(0, story.Length(), [&](Pos pos, std::u16string_view text, const Attributes& a) {
      if (!a.comments) return;
      for (int id : *a.comments) {
        auto [it, fresh] = anchors_.emplace(id, Anchor{&story, Span{pos, pos + static_cast<Pos>(text.size())}, page});
        if (!fresh && it->second.story == &story) it->second.span.end = pos + static_cast<Pos>(text.size());
      }
    });
  }

  // `page` -1: from the layout, position by position (the main text); otherwise the story's.
  ListedRevision Row(const Story& story, Span span, const RevisionMark& mark, const std::string& name, int page) {
    ListedRevision r;
    // Counts the rows already stored, so a row must be pushed before the next one is made, or two
    // would share a number.
    r.index = static_cast<int>(out_.size()) + 1;
    r.kind = KindOf(mark);
    r.author = mark.author;
    r.date = DateText(mark);
    r.page = page >= 0 ? page : layout_ ? layout_->PageOf(span.start) : 0;
    r.start = span.start;
    r.end = span.end;
    r.text = ShowText(story, span, full_);
    r.story = name;
    if (mark.move) r.detail = mark.move_name;
    // Only the paragraph where the span starts is shown, even when the change runs on into later
    // ones.
    r.context = ShowText(story, story.ParagraphAt(span.start), full_);
    return r;
  }

  // Adds a row for each revision span of one story. A deletion in row 4 that covers two separate
  // insertions is followed by rows 5 and 6, both with the detail "under 4".
  void Story(const engine::model::Story& story, const std::string& name, int page) {
    for (Span span : story.RevisionsOverlapping(0, story.Length())) {
      const Attributes& first = *story.AttrsAt(span.start);
      const RevisionMark* mark = first.Listed();
      if (!mark) continue;
      out_.push_back(Row(story, span, *mark, name, page));
      if (!first.deletion) continue;
      // Insertions of others that this deletion covers: listed too, after it.
      const int deletion = out_.back().index;
      // Points at a mark owned by the document's attributes, not a copy; null means that no
      // insertion is being gathered.
      const RevisionMark* open = nullptr;
      Span inner{};
      // Stores the gathered insertion, if there is one. "under" replaces the move name that Row
      // may have put in the detail.
      auto flush = [&] {
        if (!open) return;
        ListedRevision r = Row(story, inner, *open, name, page);
        r.detail = "under " + std::to_string(deletion);
        out_.push_back(std::move(r));
        open = nullptr;
      };
      story.ForEachRun(span.start, span.end, [&](Pos pos, std::u16string_view text, const Attributes& a) {
        const RevisionMark* ins = a.insertion.get();
        // One insertion can be split into several runs by other attributes; touching runs of the
        // same revision are joined, while a gap or another revision starts a new row.
        if (open && ins && ins->SameRevision(*open) && inner.end == pos) {
          inner.end = pos + static_cast<Pos>(text.size());
          return;
        }
        flush();
        if (ins) {
          open = ins;
          inner = {pos, pos + static_cast<Pos>(text.size())};
        }
      });
      // An insertion that reaches the end of the deletion has no later run to close it, so it is
      // stored here.
      flush();
    }
  }

  void Comments() {
    std::map<int, int> rows;  // comment id -> its row's index
    std::vector<int> order;
    for (const auto& [id, c] : doc_.defs->comments) order.push_back(id);
    // The sort is stable because all comments anchored outside the main text share the key (1, 0)
    // and all unanchored ones share another; within each group they keep the order of the
    // document's comment map.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      auto pa = anchors_.find(a), pb = anchors_.find(b);
      // The main text's by position, then those of the other stories, then those anchored nowhere.
      auto key = [&](auto p) {
        if (p == anchors_.end()) return std::pair(2, doc_.main.Length());
        return std::pair(p->second.story == &doc_.main ? 0 : 1, p->second.story == &doc_.main ? p->second.span.start : 0);
      };
      return key(pa) < key(pb);
    });
    for (int id : order) {
      const Comment& c = doc_.defs->comments.at(id);
      ListedRevision r;
      r.index = static_cast<int>(out_.size()) + 1;
      r.kind = "comment";
      r.author = c.author;
      r.date = c.date_text;
      r.story = "comments";
      auto a = anchors_.find(id);
      // A comment without an anchor still gets a row, with its position, page, text and context
      // left as ListedRevision initialises them.
      if (a != anchors_.end()) {
        const engine::model::Story& story = *a->second.story;
        r.start = a->second.span.start;
        r.end = a->second.span.end;
        r.page = a->second.page >= 0 ? a->second.page : layout_ ? layout_->PageOf(r.start) : 0;
        r.text = ShowText(story, a->second.span, full_);
        r.context = ShowText(story, story.ParagraphAt(r.start), full_);
      }
      r.detail = PlainText(c.body);
      // The parent is named by row number, not by comment id: a reply "Yes" to row 12 reads "reply
      // to 12: Yes". A parent that has no row yet at this point is not mentioned.
      if (c.parent && rows.count(*c.parent)) r.detail = "reply to " + std::to_string(rows[*c.parent]) + ": " + r.detail;
      rows[id] = r.index;
      out_.push_back(std::move(r));
    }
  }

  const Document& doc_;
  const engine::layout::DocumentLayout* layout_;
  bool full_;
  // Keyed by whether the note is an endnote and by its id, so a footnote and an endnote with the
  // same id stay apart.
  std::map<std::pair<bool, int>, Pos> note_refs_;
  std::vector<std::pair<const engine::model::Story*, Pos>> text_boxes_;  // each with its shape's position
  struct Anchor {
    const engine::model::Story* story;
    Span span;
    int page;  // -1: from the layout
  };
  std::map<int, Anchor> anchors_;
  std::map<std::string, HeaderFooterPlace> places_;
  std::vector<ListedRevision> out_;
};

// `unknown` is what the format writes for page 0: null in JSON, an empty field in CSV, a dash in
// lines.
std::string Page(int page, const char* unknown) { return page > 0 ? std::to_string(page) : unknown; }

}  // namespace

// Accepts three shapes: 2024-03-05, 2024-03-05T09:07 and 2024-03-05T09:07:00. Anything after
// these, such as a zone, is refused, and only the shape is checked, not the range of the numbers.
bool IsIsoDate(const std::string& t) {
  // Running past the end counts as no digit, so a short text fails here without being read out of
  // bounds.
  auto digits = [&](std::size_t from, std::size_t n) {
    for (std::size_t i = from; i < from + n; ++i)
      if (i >= t.size() || t[i] < '0' || t[i] > '9') return false;
    return true;
  };
  const bool date = t.size() >= 10 && digits(0, 4) && t[4] == '-' && digits(5, 2) && t[7] == '-' && digits(8, 2);
  if (!date) return false;
  if (t.size() == 10) return true;
  const bool minutes = t.size() >= 16 && t[10] == 'T' && digits(11, 2) && t[13] == ':' && digits(14, 2);
  if (!minutes) return false;
  return t.size() == 16 || (t.size() == 19 && t[16] == ':' && digits(17, 2));
}

std::vector<ListedRevision> ListRevisions(const Document& doc, const engine::layout::DocumentLayout* layout, bool full) {
  return Lister(doc, layout, full).List();
}

std::string FormatList(const std::vector<ListedRevision>& revisions, ListFormat format) {
  std::string out;
  switch (format) {
    case ListFormat::Json: {
      out += "{\"revisions\": [";
      std::map<std::string, int> authors, kinds;
      for (std::size_t i = 0; i < revisions.size(); ++i) {
        const auto& r = revisions[i];
        ++authors[r.author];
        ++kinds[r.kind];
        out += i ? ",\n " : "\n ";
        out += "{\"index\": " + std::to_string(r.index) + ", \"kind\": " + JsonString(r.kind) +
               ", \"author\": " + JsonString(r.author) + ", \"date\": " + JsonString(r.date) +
               ", \"page\": " + Page(r.page, "null") + ", \"start\": " + std::to_string(r.start) +
               ", \"end\": " + std::to_string(r.end) + ", \"text\": " + JsonString(r.text) +
               ", \"story\": " + JsonString(r.story) + ", \"detail\": " + JsonString(r.detail) +
               ", \"context\": " + JsonString(r.context) + "}";
      }
      out += revisions.empty() ? "]" : "\n]";
      // The brace makes the string one character long, so a longer one already holds an entry and
      // needs a comma. The counts cover only the rows passed in, after any filtering.
      auto counts = [&](const std::map<std::string, int>& m) {
        std::string s = "{";
        for (const auto& [k, n] : m) s += (s.size() > 1 ? ", " : "") + JsonString(k) + ": " + std::to_string(n);
        return s + "}";
      };
      out += ",\n \"counts\": {\"total\": " + std::to_string(revisions.size()) + ", \"authors\": " + counts(authors) +
             ", \"kinds\": " + counts(kinds) + "}}\n";
      return out;
    }
    case ListFormat::Csv:
      // The kind is written unquoted because it is one of the fixed words set above, none of which
      // holds a comma or a quote.
      out += "index,kind,author,date,page,start,end,text,story,detail,context\r\n";
      for (const auto& r : revisions)
        out += std::to_string(r.index) + "," + r.kind + "," + CsvField(r.author) + "," + CsvField(r.date) + "," +
               Page(r.page, "") + "," + std::to_string(r.start) + "," + std::to_string(r.end) + "," + CsvField(r.text) +
               "," + CsvField(r.story) + "," + CsvField(r.detail) + "," + CsvField(r.context) + "\r\n";
      return out;
    case ListFormat::Lines:
      // The text needs no Field call, as ShowText has already replaced tabs and line ends with
      // glyphs. The context is left out of this format.
      for (const auto& r : revisions)
        out += std::to_string(r.index) + "\t" + r.kind + "\t" + Field(r.author) + "\t" + Field(r.date) + "\t" +
               Page(r.page, "-") + "\t" + std::to_string(r.start) + "\t" + std::to_string(r.end) + "\t" + r.text +
               "\t" + Field(r.story) + "\t" + Field(r.detail) + "\n";
      return out;
  }
  return out;
}

int RunList(const ListRequest& request, std::ostream& out, std::ostream& err) {
  const std::string& file = request.file;
  // Requested before the file is read so that the two can overlap; the future is held until the
  // function returns.
  const std::future<void> fonts = LoadFontsMeanwhile();
  engine::ooxml::ReadResult result = ReadInput(file);
  if (request.verbose)
    for (const auto& d : result.diagnostics) ReportLine(err, file + ": " + d.ToString());
  if (!result.ok()) {
    ReportLine(err, result.error->ToString());
    return 2;
  }
  std::unique_ptr<engine::layout::DocumentLayout> layout = engine::layout::MakeTextLayout();
  try {
    layout->Rebuild(*result.document);
  } catch (const std::exception& e) {
    // A failed layout does not stop the listing: with a null layout the rows are still made, and
    // their pages are 0.
    layout.reset();
    if (request.verbose) ReportLine(err, file + ": pages not known: the layout failed (" + e.what() + ")");
  }
  std::vector<ListedRevision> kept;
  // Filtering comes after numbering, so kept rows hold their numbers from the full list: if only
  // rows 2 and 5 pass, they print as 2 and 5.
  for (ListedRevision& r : ListRevisions(*result.document, layout.get(), request.full))
    if (request.filter.Keeps(r.kind, r.author, r.date)) kept.push_back(std::move(r));
  out << FormatList(kept, request.format);
  // Flushed before the stream is tested, so that a write error that shows only when the buffer is
  // emptied still gives status 2.
  out.flush();
  return out ? 0 : 2;
}

}  // namespace app
