#include "app/list_command.h"

#include <cstdio>
#include <exception>
#include <memory>

#include "app/message.h"
#include "app/open_input.h"
#include "engine/ooxml/docx_reader.h"
#include "engine/model/mark_glyphs.h"
#include "engine/model/text.h"

namespace app {

using namespace engine::model;

namespace {

// The revision's text for one line: paragraph marks as ¶, end-of-cell ¤, end-of-row ¦, tabs →,
// breaks ↵ and ↡, objects ◆, note references †; at most 80 characters, the 80th an ellipsis
// when the text is longer.
std::string ShowText(const Story& story, Span span) {
  constexpr int kMax = 80;
  std::u16string text = story.Text(span.start, std::min<Pos>(span.end, span.start + 2 * kMax + 2));
  std::vector<char32_t> chars;
  for (std::size_t i = 0; i < text.size();) {
    const Pos at = span.start + static_cast<Pos>(i);
    char32_t c = NextCodePoint(text, i);
    const bool row_mark = c == kCellOrRowMark && story.AttrsAt(at)->mark && story.AttrsAt(at)->mark->kind == MarkKind::Row;
    if (char32_t glyph = c < 0x10000 ? MarkGlyph(static_cast<char16_t>(c), row_mark) : 0)
      c = glyph;
    else if (c == kColumnBreak)
      c = U'↡';
    else if (c < 0x20 || c == 0x7F)
      c = U'·';
    chars.push_back(c);
  }
  bool longer = chars.size() > kMax || span.end - span.start > static_cast<Pos>(text.size());
  if (longer) {
    chars.resize(kMax - 1);
    chars.push_back(U'…');
  }
  std::string out;
  for (char32_t c : chars) AppendUtf8(out, c);
  return out;
}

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

}  // namespace

std::vector<ListedRevision> ListRevisions(const Document& doc, const engine::layout::DocumentLayout* layout) {
  std::vector<ListedRevision> out;
  const Story& story = doc.main;
  int index = 0;
  for (Span span : story.RevisionsOverlapping(0, story.Length())) {
    const RevisionMark* mark = story.AttrsAt(span.start)->Listed();
    if (!mark) continue;
    ListedRevision r;
    r.index = ++index;
    r.kind = mark->kind == RevisionKind::Insertion ? "insertion" : mark->kind == RevisionKind::Deletion ? "deletion" : "format";
    r.author = mark->author;
    r.date = mark->date_text;
    if (r.date.empty() && mark->date) {
      // A revision made in memory has its date only as numbers.
      const DateTime& d = *mark->date;
      char buf[32];
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", d.year, d.month, d.day, d.hour, d.minute, d.second);
      r.date = buf;
    }
    r.page = layout ? layout->PageOf(span.start) : 0;
    r.start = span.start;
    r.end = span.end;
    r.text = ShowText(story, span);
    out.push_back(std::move(r));
  }
  return out;
}

std::string FormatList(const std::vector<ListedRevision>& revisions, bool json) {
  std::string out;
  if (json) {
    out += "[";
    for (std::size_t i = 0; i < revisions.size(); ++i) {
      const auto& r = revisions[i];
      out += i ? ",\n " : "\n ";
      out += "{\"index\": " + std::to_string(r.index) + ", \"kind\": " + JsonString(r.kind) +
             ", \"author\": " + JsonString(r.author) + ", \"date\": " + JsonString(r.date) +
             ", \"page\": " + (r.page > 0 ? std::to_string(r.page) : "null") + ", \"start\": " + std::to_string(r.start) +
             ", \"end\": " + std::to_string(r.end) + ", \"text\": " + JsonString(r.text) + "}";
    }
    out += revisions.empty() ? "]\n" : "\n]\n";
    return out;
  }
  for (const auto& r : revisions) {
    out += std::to_string(r.index) + "\t" + r.kind + "\t" + Field(r.author) + "\t" + Field(r.date) + "\t" +
           (r.page > 0 ? std::to_string(r.page) : "-") + "\t" + std::to_string(r.start) + "\t" + std::to_string(r.end) +
           "\t" + r.text + "\n";
  }
  return out;
}

int RunList(const std::string& file, bool json, bool verbose, std::ostream& out, std::ostream& err) {
  engine::ooxml::ReadResult result = ReadInput(file);
  if (verbose)
    for (const auto& d : result.diagnostics) ReportLine(err, file + ": " + d.ToString());
  if (!result.ok()) {
    ReportLine(err, result.error->ToString());
    return 2;
  }
  std::unique_ptr<engine::layout::DocumentLayout> layout = engine::layout::MakeTextLayout();
  try {
    layout->Rebuild(*result.document);
  } catch (const std::exception& e) {
    layout.reset();
    if (verbose) ReportLine(err, file + ": pages not known: the layout failed (" + e.what() + ")");
  }
  out << FormatList(ListRevisions(*result.document, layout.get()), json);
  out.flush();
  return out ? 0 : 2;
}

}  // namespace app
