// Writes a realistic long .docx with tracked changes, for the benchmarks: headings, body
// paragraphs, bulleted and numbered lists, tables, page breaks, and revisions by several
// authors spread evenly over the text (insertions, deletions, formatting changes, inserted
// paragraph marks, moves, inserted table rows).
//
//   mirabend_gen_docx [--pages N] [--revisions N] [--seed N] OUT.docx
//
// The output depends only on the arguments. About 420 words make a page of body text in
// 11 pt Calibri on Letter paper with 1 inch margins.

#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Xorshift generator, so a given seed yields the same sequence on each platform. The state must
// not be zero: shifts and xors of zero give zero, and the sequence would stay there. The writer
// takes its random choices from one instance, so adding, removing or reordering a single draw
// changes the rest of the generated document.
struct Rng {
  std::uint64_t s;
  std::uint64_t Next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
  // Gives 0 to n - 1 by remainder; n must be positive, since zero would divide by zero.
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
};

// Words go into the XML unescaped, so an entry must not contain &, < or >.
const char* const kWords[] = {
    "the", "contract", "party", "shall", "provide", "notice", "within", "thirty", "days", "of", "any",
    "change", "to", "terms", "agreement", "and", "services", "described", "in", "schedule", "payment",
    "will", "be", "made", "by", "bank", "transfer", "upon", "receipt", "invoice", "supplier", "client",
    "confidential", "information", "must", "not", "disclosed", "third", "parties", "without", "prior",
    "written", "consent", "liability", "limited", "amount", "paid", "during", "preceding", "twelve",
    "months", "this", "is", "governed", "laws", "jurisdiction", "where", "registered", "office", "located",
    "each", "represents", "that", "it", "has", "full", "power", "authority", "enter", "into", "perform",
    "obligations", "under", "term", "commence", "on", "effective", "date", "continue", "for", "period",
    "renewal", "automatic", "unless", "terminated", "accordance", "with", "clause", "delivery", "goods",
    "inspection", "acceptance", "warranty", "defects", "remedy", "replacement", "refund", "force", "majeure"};
constexpr int kWordCount = sizeof(kWords) / sizeof(kWords[0]);

// The names are written unescaped inside a double-quoted attribute, so they must not contain a
// quote, & or <. kAuthorCount is kept by hand and must match the number of entries, as Rev()
// indexes with it.
const char* const kAuthors[] = {"Anna Keller", "Bruno Costa", "Chiara Rossi", "David Mensah", "Émile Durand"};
constexpr int kAuthorCount = 5;

// Joins n random words with single spaces and adds no trailing space; Text() appends its own. It
// does not touch words_, so headings and the cells of inserted rows do not count towards the
// document's length.
std::string Words(Rng& rng, int n, bool sentence) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    if (i) s += ' ';
    std::string w = kWords[rng.Below(kWordCount)];
    if (sentence && i == 0) w[0] = static_cast<char>(w[0] - 'a' + 'A');
    s += w;
  }
  if (sentence) s += '.';
  return s;
}

// Builds the main document part by appending to out_. Document() drives the block methods
// (headings, paragraphs, lists, tables); their text mostly passes through Text(), which advances
// words_ and asks RevisionDue() whether the chunk just made becomes a revision. words_ thus
// decides both when the document is long enough and where revisions fall. An instance serves for
// one document, since its counters are not reset.
class Writer {
 public:
  // The + 1 keeps the generator's state from being zero for seed 0. Seeds from the command line
  // are at most 1,000,000, so the 64-bit product does not wrap.
  Writer(int pages, int revisions, std::uint64_t seed) : pages_(pages), revisions_(revisions), rng_{seed * 2654435761u + 1} {}

  // Adds whole sections until Text() has produced pages * 420 words. The total is tested between
  // subsections, not inside them, so the result runs over by up to the rest of one subsection.
  // Zero pages gives a body holding only the section properties.
  std::string Document() {
    // Reserves room up front so that the many small appends seldom have to move a large string.
    out_.reserve(static_cast<std::size_t>(pages_) * 40000);
    out_ +=
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>";
    // Spread the revisions evenly: one revision every `gap` words on average.
    const long total_words = static_cast<long>(pages_) * 420;
    // With 1,000 pages and 10,000 revisions this is 420,000 / 10,000 = 42 words. Zero revisions
    // would divide by zero, hence the huge gap instead.
    gap_ = revisions_ > 0 ? static_cast<double>(total_words) / revisions_ : 1e18;
    // Starting half a gap in centres the first revision in its stretch: with a gap of 42 it falls
    // due at word 21.
    next_rev_at_ = gap_ / 2;
    int section = 0;
    while (words_ < total_words) {
      ++section;
      Heading(1, "Section " + std::to_string(section) + " " + Words(rng_, 3, false));
      int subs = 2 + rng_.Below(3);
      for (int s = 0; s < subs && words_ < total_words; ++s) {
        Heading(2, std::to_string(section) + "." + std::to_string(s + 1) + " " + Words(rng_, 4, false));
        int paras = 3 + rng_.Below(5);
        for (int p = 0; p < paras; ++p) BodyParagraph();
        // One draw out of six picks at most one extra block, so half of the subsections get none
        // of them.
        int what = rng_.Below(6);
        if (what == 0) List(true);
        if (what == 1) List(false);
        if (what == 2) Table();
      }
      if (section % 3 == 0) PageBreak();
    }
    // Sizes are in twentieths of a point, 1440 to the inch: 12240 by 15840 is 8.5 by 11 inches.
    // The section properties have to be the last child of the body.
    out_ +=
        "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" "
        "w:bottom=\"1440\" w:left=\"1440\" w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/>"
        "<w:cols w:space=\"720\"/></w:sectPr></w:body></w:document>";
    std::fprintf(stderr, "%ld words, %d revisions\n", words_, made_);
    // out_ is a member, so without the move the return would copy the whole text. The writer's
    // buffer is given up here.
    return std::move(out_);
  }

 private:
  // Opens a revision element; `same` keeps the author and date of the previous one (the
  // cells of one inserted row).
  void Rev(const char* tag, bool same = false) {
    // The id goes up for each element, including those of the cells in one inserted row, so no two
    // revision elements share an id. made_ below counts only those with a fresh author and date.
    ++rev_id_;
    if (!same) {
      author_ = rng_.Below(kAuthorCount);
      int day = 1 + rng_.Below(28), hour = rng_.Below(24), minute = rng_.Below(60);
      char date[32];
      // The text takes 20 characters and a terminator, which fits the buffer. Days stop at 28,
      // well inside the month.
      std::snprintf(date, sizeof date, "2024-03-%02dT%02d:%02d:00Z", day, hour, minute);
      // A few revisions carry no date, as some applications write them.
      date_ = rng_.Below(50) != 0 ? date : "";
      ++made_;
    }
    out_ += "<w:";
    out_ += tag;
    out_ += " w:id=\"" + std::to_string(rev_id_) + "\" w:author=\"" + kAuthors[author_] + "\"";
    if (!date_.empty()) out_ += " w:date=\"" + date_ + "\"";
    out_ += ">";
  }

  // Answers whether a revision belongs at the current word count, and a true answer uses up the
  // slot: the caller must then write a revision or the document gets one too few. It stays false
  // once made_ has reached the requested number.
  bool RevisionDue() {
    if (made_ >= revisions_ || words_ < next_rev_at_) return false;
    // Moves on by 0.5 to just under 1.5 gaps, about one on average. With a gap of 42, a due point
    // of 21 and a draw of 300, the next is 21 + 42 * 0.8 = 54.6. Stepping from the old due point,
    // not from words_, keeps late revisions from pushing back those that follow.
    next_rev_at_ += gap_ * (0.5 + rng_.Below(1000) / 1000.0);
    return true;
  }

  // Builds one run; rpr is ready-made XML for the run properties, and an empty one leaves the
  // element out. Text is inserted as it is, so it must need no escaping. Without
  // xml:space="preserve" a reader may drop the trailing space that separates one chunk from the
  // next.
  static std::string Run(const std::string& text, const char* rpr = "", bool deleted = false) {
    std::string r = "<w:r>";
    if (*rpr) r += std::string("<w:rPr>") + rpr + "</w:rPr>";
    r += deleted ? "<w:delText xml:space=\"preserve\">" : "<w:t xml:space=\"preserve\">";
    r += text;
    r += deleted ? "</w:delText></w:r>" : "</w:t></w:r>";
    return r;
  }

  // The style id is built from the level, and kStyles defines only Heading1 and Heading2.
  void Heading(int level, const std::string& text) {
    out_ += "<w:p><w:pPr><w:pStyle w:val=\"Heading" + std::to_string(level) + "\"/></w:pPr>" + Run(text) + "</w:p>";
  }

  void PageBreak() { out_ += "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>"; }

  // Body text with revisions where they are due.
  void Text(int nwords) {
    int i = 0;
    while (i < nwords) {
      // Text is cut into chunks of 1 to 8 words, each becoming one run, and the last is cut to
      // fit: with 3 words left, a draw of 7 gives 3. A revision covers a whole chunk.
      int chunk = 1 + rng_.Below(8);
      if (chunk > nwords - i) chunk = nwords - i;
      std::string text = Words(rng_, chunk, false) + " ";
      // Counted before RevisionDue() is asked, so the chunk that crosses the due point is the one
      // revised: with a due point of 21, going from 18 to 23 words makes that chunk the revision.
      words_ += chunk;
      i += chunk;
      if (!RevisionDue()) {
        // Plain runs turn bold one time in 40 and italic one time in 40, so formatting also varies
        // outside revisions.
        int fmt = rng_.Below(40);
        out_ += Run(text, fmt == 0 ? "<w:b/>" : fmt == 1 ? "<w:i/>" : "");
        continue;
      }
      // Out of ten, four are insertions, three deletions, two formatting changes and one a move.
      switch (rng_.Below(10)) {
        case 0: case 1: case 2: case 3:
          Rev("ins");
          out_ += Run(text) + "</w:ins>";
          break;
        case 4: case 5: case 6:
          Rev("del");
          out_ += Run(text, "", true) + "</w:del>";
          break;
        case 7: case 8:
          // A formatting change sits inside the run's own properties, after the current ones. The
          // empty w:rPr in it is the earlier formatting, so the change reads as plain text made
          // bold.
          out_ += "<w:r><w:rPr><w:b/>";
          Rev("rPrChange");
          out_ += "<w:rPr/></w:rPrChange></w:rPr><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
          break;
        default:
          // A move: the text leaves here and arrives a little further on.
          Rev("moveFrom");
          out_ += Run(text, "", true) + "</w:moveFrom>";
          pending_move_ = text;
          break;
      }
    }
    // The moved text arrives at the end of this call, hence in the same paragraph, list item or
    // cell it left. Clearing the string stops the next call from writing it again. Its words are
    // not added to words_ a second time, but Rev() counts the arrival as a revision of its own, so
    // made_ can end one above the requested number.
    if (!pending_move_.empty()) {
      Rev("moveTo");
      out_ += Run(pending_move_) + "</w:moveTo>";
      pending_move_.clear();
    }
  }

  void BodyParagraph() {
    // The draw must come before RevisionDue(): the other way round, three due slots in four would
    // be used up with nothing written.
    bool mark_rev = rng_.Below(4) == 0 && RevisionDue();
    out_ += "<w:p>";
    if (mark_rev) {
      // An insertion inside the run properties of the paragraph properties marks the paragraph
      // mark itself as inserted, not the text. These properties must come before the paragraph's
      // runs.
      out_ += "<w:pPr><w:rPr>";
      Rev("ins");
      out_ += "</w:ins></w:rPr></w:pPr>";
    }
    int sentences = 2 + rng_.Below(5);
    for (int s = 0; s < sentences; ++s) {
      int n = 8 + rng_.Below(18);
      Text(n);
    }
    out_ += "</w:p>";
  }

  void List(bool bullets) {
    int items = 3 + rng_.Below(5);
    for (int i = 0; i < items; ++i) {
      // Each third item goes one level down: items 0 and 1 are at level 0, item 2 at level 1. The
      // numId values 1 and 2 are the bulleted and decimal lists of kNumbering. Numbered lists all
      // share numId 2, so their numbering carries on from one list to the next.
      out_ += std::string("<w:p><w:pPr><w:pStyle w:val=\"ListParagraph\"/><w:numPr><w:ilvl w:val=\"") +
              (i % 3 == 2 ? "1" : "0") + "\"/><w:numId w:val=\"" + (bullets ? "1" : "2") + "\"/></w:numPr></w:pPr>";
      Text(6 + rng_.Below(14));
      out_ += "</w:p>";
    }
  }

  void Table() {
    int rows = 3 + rng_.Below(6), cols = 2 + rng_.Below(3);
    // 9360 is the page width less both margins, 12240 - 2 * 1440. It divides evenly by 2, 3 and 4
    // columns, giving 4680, 3120 or 2340.
    int w = 9360 / cols;
    out_ += "<w:tbl><w:tblPr><w:tblStyle w:val=\"TableGrid\"/><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid>";
    for (int c = 0; c < cols; ++c) out_ += "<w:gridCol w:w=\"" + std::to_string(w) + "\"/>";
    out_ += "</w:tblGrid>";
    for (int r = 0; r < rows; ++r) {
      // The header row is left out of the draw, so a table keeps at least one row that is not an
      // insertion. RevisionDue() comes last so that a slot is used only when the row will be
      // marked.
      bool inserted = r > 0 && rng_.Below(3) == 0 && RevisionDue();
      out_ += "<w:tr>";
      if (r == 0 || inserted) {
        out_ += "<w:trPr>";
        if (r == 0) out_ += "<w:tblHeader/>";
        // The empty w:ins in the row properties marks the row as inserted; the cells' text needs
        // insertions of its own, written below.
        if (inserted) {
          Rev("ins");
          out_ += "</w:ins>";
        }
        out_ += "</w:trPr>";
      }
      for (int c = 0; c < cols; ++c) {
        out_ += "<w:tc><w:tcPr><w:tcW w:w=\"" + std::to_string(w) + "\" w:type=\"dxa\"/></w:tcPr><w:p>";
        if (inserted) {
          // Reuses the row's author and date, so that row and cells read as one edit and count
          // once in made_. Text() is avoided here because it could put other revisions inside the
          // inserted cell.
          Rev("ins", true);
          out_ += Run(Words(rng_, 2 + rng_.Below(4), false)) + "</w:ins>";
        } else {
          Text(2 + rng_.Below(5));
        }
        out_ += "</w:p></w:tc>";
      }
      out_ += "</w:tr>";
    }
    // The empty paragraph ensures that a paragraph follows the table even when it is the last
    // block of the body.
    out_ += "</w:tbl><w:p/>";
  }

  int pages_, revisions_;
  Rng rng_;
  std::string out_;
  // Words written by Text() only; compared with the length wanted and with next_rev_at_.
  long words_ = 0;
  double gap_ = 0, next_rev_at_ = 0;
  int made_ = 0, rev_id_ = 0;
  std::string pending_move_;
  // author_ and date_ hold the latest revision's values, so that Rev() can repeat them when asked
  // for the same one.
  int author_ = 0;
  std::string date_;
};

// Parts other than the relationship files need an override here, because the default for .xml is
// plain application/xml. A part added in main() needs its entry here too.
const char kContentTypes[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "<Override PartName=\"/word/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
    "<Override PartName=\"/word/numbering.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml\"/>"
    "<Override PartName=\"/word/settings.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml\"/>"
    "<Override PartName=\"/docProps/app.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
    "</Types>";

// Targets here are relative to the package root, while those of kDocumentRels are relative to the
// word folder.
const char kRels[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties\" "
    "Target=\"docProps/app.xml\"/>"
    "</Relationships>";

const char kDocumentRels[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering\" Target=\"numbering.xml\"/>"
    "<Relationship Id=\"rId3\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings\" Target=\"settings.xml\"/>"
    "</Relationships>";

// The style ids must match those written by Heading(), List() and Table(). Font sizes are in half
// points, so 22 is 11 pt. Heading2 is based on Heading1 and takes its bold and keep-with-next from
// there, changing only size, spacing before and outline level.
const char kStyles[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\" w:eastAsia=\"Calibri\" "
    "w:cs=\"Times New Roman\"/><w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/><w:lang w:val=\"en-GB\"/></w:rPr>"
    "</w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after=\"160\" w:line=\"259\" w:lineRule=\"auto\"/></w:pPr>"
    "</w:pPrDefault></w:docDefaults>"
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/><w:basedOn w:val=\"Normal\"/>"
    "<w:next w:val=\"Normal\"/><w:pPr><w:keepNext/><w:keepLines/><w:spacing w:before=\"240\" w:after=\"0\"/>"
    "<w:outlineLvl w:val=\"0\"/></w:pPr><w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Heading2\"><w:name w:val=\"heading 2\"/><w:basedOn w:val=\"Heading1\"/>"
    "<w:next w:val=\"Normal\"/><w:pPr><w:spacing w:before=\"40\"/><w:outlineLvl w:val=\"1\"/></w:pPr>"
    "<w:rPr><w:sz w:val=\"26\"/></w:rPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"ListParagraph\"><w:name w:val=\"List Paragraph\"/>"
    "<w:basedOn w:val=\"Normal\"/><w:pPr><w:ind w:left=\"720\"/><w:contextualSpacing/></w:pPr></w:style>"
    "<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"DefaultParagraphFont\">"
    "<w:name w:val=\"Default Paragraph Font\"/></w:style>"
    "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\"><w:name w:val=\"Normal Table\"/>"
    "<w:tblPr><w:tblInd w:w=\"0\" w:type=\"dxa\"/><w:tblCellMar><w:left w:w=\"108\" w:type=\"dxa\"/>"
    "<w:right w:w=\"108\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr></w:style>"
    "<w:style w:type=\"table\" w:styleId=\"TableGrid\"><w:name w:val=\"Table Grid\"/><w:basedOn w:val=\"TableNormal\"/>"
    "<w:pPr><w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/></w:pPr><w:tblPr><w:tblBorders>"
    "<w:top w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
    "<w:left w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
    "<w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
    "<w:right w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
    "<w:insideH w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
    "<w:insideV w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/></w:tblBorders></w:tblPr></w:style>"
    "</w:styles>";

// Paragraphs refer to the w:num entries at the end, which point to the abstract definitions: numId
// 1 to the bullets, numId 2 to the numbers. The two sets of ids differ by one, so take care not to
// mix them up.
const char kNumbering[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<w:numbering xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:abstractNum w:abstractNumId=\"0\">"
    "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"\xe2\x80\xa2\"/>"
    "<w:lvlJc w:val=\"left\"/><w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr>"
    "<w:rPr><w:rFonts w:ascii=\"Symbol\" w:hAnsi=\"Symbol\" w:hint=\"default\"/></w:rPr></w:lvl>"
    "<w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"o\"/>"
    "<w:lvlJc w:val=\"left\"/><w:pPr><w:ind w:left=\"1440\" w:hanging=\"360\"/></w:pPr></w:lvl></w:abstractNum>"
    "<w:abstractNum w:abstractNumId=\"1\">"
    "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/>"
    "<w:lvlJc w:val=\"left\"/><w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr></w:lvl>"
    "<w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"lowerLetter\"/><w:lvlText w:val=\"%2)\"/>"
    "<w:lvlJc w:val=\"left\"/><w:pPr><w:ind w:left=\"1440\" w:hanging=\"360\"/></w:pPr></w:lvl></w:abstractNum>"
    "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
    "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num>"
    "</w:numbering>";

// trackRevisions leaves change tracking switched on, so edits made after opening the file in Word
// are recorded as well.
const char kSettings[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:trackRevisions/><w:defaultTabStop w:val=\"720\"/><w:compat><w:compatSetting w:name=\"compatibilityMode\" "
    "w:uri=\"http://schemas.microsoft.com/office/word\" w:val=\"15\"/></w:compat></w:settings>";

// Records the number of pages asked for, not a count from a layout.
std::string AppXml(int pages) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
         "<Application>mirabend_gen_docx</Application><Pages>" +
         std::to_string(pages) + "</Pages></Properties>";
}

// Only registers the part; libzip reads the bytes when the archive is closed. The 0 passed to
// zip_source_buffer leaves ownership of the memory with the caller.
bool Add(zip_t* z, const char* name, const std::string& data) {
  // The buffer stays alive until zip_close: the caller keeps every string.
  zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
  if (!src) return false;
  zip_int64_t idx = zip_file_add(z, name, src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
  if (idx < 0) {
    // The archive takes over the source only when the add succeeds, so after a failure it must be
    // freed here.
    zip_source_free(src);
    return false;
  }
  return true;
}

int Usage() {
  std::fprintf(stderr, "usage: mirabend_gen_docx [--pages N] [--revisions N] [--seed N] OUT.docx\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int pages = 1000, revisions = 10000;
  std::uint64_t seed = 1;
  const char* out = nullptr;
  for (int i = 1; i < argc; ++i) {
    // Reads the argument after the option and moves i onto it, so that the loop does not take it
    // for the output name. It fails when no argument follows, on trailing characters such as 12x,
    // and outside 0 to 1,000,000; a number too large for long is clamped by strtol and caught by
    // the same limit.
    auto value = [&](int& v) {
      if (i + 1 >= argc) return false;
      char* end = nullptr;
      long x = std::strtol(argv[++i], &end, 10);
      if (*end || x < 0 || x > 1000000) return false;
      v = static_cast<int>(x);
      return true;
    };
    int s = 0;
    if (!std::strcmp(argv[i], "--pages")) {
      if (!value(pages)) return Usage();
    } else if (!std::strcmp(argv[i], "--revisions")) {
      if (!value(revisions)) return Usage();
    } else if (!std::strcmp(argv[i], "--seed")) {
      if (!value(s)) return Usage();
      seed = static_cast<std::uint64_t>(s);
    } else if (argv[i][0] == '-' || out) {
      return Usage();
    } else {
      out = argv[i];
    }
  }
  if (!out) return Usage();

  std::string document = Writer(pages, revisions, seed).Document();
  std::string app = AppXml(pages);
  // These must be named strings. Passing the character arrays straight to Add() would make
  // temporaries that die before zip_close reads them. The order matters too, as the calls below
  // pick them by index.
  std::string parts[] = {kContentTypes, kRels, kDocumentRels, kStyles, kNumbering, kSettings};
  int err = 0;
  // Truncating drops the entries of an existing archive, so no old part is left among the new
  // ones.
  zip_t* z = zip_open(out, ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!z) {
    std::fprintf(stderr, "%s: cannot create (libzip error %d)\n", out, err);
    return 1;
  }
  bool ok = Add(z, "[Content_Types].xml", parts[0]) && Add(z, "_rels/.rels", parts[1]) &&
            Add(z, "word/_rels/document.xml.rels", parts[2]) && Add(z, "word/document.xml", document) &&
            Add(z, "word/styles.xml", parts[3]) && Add(z, "word/numbering.xml", parts[4]) &&
            Add(z, "word/settings.xml", parts[5]) && Add(z, "docProps/app.xml", app);
  // zip_close does the actual writing, so errors such as a full disk show up here. A failed close
  // leaves the handle valid, which is why the message can still be read from it and it must be
  // discarded; after a successful close it must not be used again.
  if (!ok || zip_close(z) != 0) {
    std::fprintf(stderr, "%s: cannot write: %s\n", out, zip_strerror(z));
    zip_discard(z);
    return 1;
  }
  std::fprintf(stderr, "%s: %zu bytes of main part\n", out, document.size());
  return 0;
}
