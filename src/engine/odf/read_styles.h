#pragma once
// OpenDocument styles into the model: named styles (office:styles) become the style sheet,
// automatic styles become the direct formatting of the paragraphs and spans that name them,
// list styles become numbering definitions, master pages with their page layouts become
// section properties.

#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/model/document.h"

namespace engine::odf {

// Automatic styles are local to the part that holds them: the body's (content.xml) and those
// of headers and footers (styles.xml) may share names.
enum class Scope { Content, Styles };

// What a paragraph's style name gives its paragraph: the paragraph properties, the character
// properties that its text takes from an automatic style, the master page that starts with it
// and its list style.
struct ParaStyleUse {
  std::shared_ptr<const model::ParaProps> para;
  std::shared_ptr<const model::CharProps> text;  // never null
  std::string master_page;                      // "" when the paragraph starts no page style
  std::string list_style;
};

class StyleTable {
 public:
  StyleTable();
  // The declarations of one part: font faces, named and default styles, automatic styles,
  // master pages. Call for styles.xml (Scope::Styles) first, then content.xml.
  void Load(const pugi::xml_node& root, Scope scope);
  // The declarations of a flat document, whose automatic styles serve the body and the master pages alike.
  void LoadFlat(const pugi::xml_node& root);
  // The style sheet, the numbering and the default page setup, into `defs`.
  void Fill(model::Definitions& defs);

  const ParaStyleUse& Paragraph(Scope scope, const std::string& name);
  // A span's character properties; `base` (the paragraph's own, from ParaStyleUse::text) lies under them.
  std::shared_ptr<const model::CharProps> Span(Scope scope, const std::string& name,
                                               const std::shared_ptr<const model::CharProps>& base);
  // The numbering instance of a list style, 0 when there is no such list style.
  int ListNum(Scope scope, const std::string& name);
  // The section a master page gives (page size, margins, columns; headers and footers are named
  // "odf:MASTER:header" and so on, see MasterPages()).
  std::shared_ptr<const model::SectionProps> Section(const std::string& master_page);
  // The name of the first master page, the one a document without a page style uses.
  std::string DefaultMasterPage() const;

  struct MasterPage {
    std::string name;
    pugi::xml_node node;
  };
  const std::vector<MasterPage>& MasterPages() const { return masters_; }

  // Table, column, row and cell properties from automatic or named styles.
  std::optional<model::Twips> ColumnWidth(Scope scope, const std::string& name) const;
  std::optional<model::Twips> TableWidth(Scope scope, const std::string& name) const;
  std::optional<model::Justification> TableAlign(Scope scope, const std::string& name) const;
  std::optional<model::Twips> RowHeight(Scope scope, const std::string& name, bool* exact) const;

 private:
  struct Entry {
    pugi::xml_node node;
    bool automatic = false;
  };
  const Entry* Find(Scope scope, const std::string& family, const std::string& name) const;
  void Load(const pugi::xml_node& root, std::initializer_list<Scope> scopes);
  void Properties(const pugi::xml_node& style, model::CharProps* text, model::ParaProps* para) const;
  std::string StyleId(const std::string& family, const std::string& name) const;
  int MakeList(const pugi::xml_node& list_style);

  std::map<std::string, std::string> fonts_;  // style:font-name -> family
  // (scope or named, family, name) -> style element
  std::map<std::tuple<int, std::string, std::string>, Entry> styles_;
  std::map<std::string, pugi::xml_node> defaults_;  // family -> style:default-style
  std::map<std::string, std::string> char_ids_;      // text style name -> style id
  std::map<std::pair<int, std::string>, pugi::xml_node> list_styles_;
  std::map<std::pair<int, std::string>, int> list_nums_;
  std::map<std::string, pugi::xml_node> page_layouts_;
  std::vector<MasterPage> masters_;
  std::map<std::pair<int, std::string>, ParaStyleUse> para_cache_;
  std::map<std::tuple<int, std::string, const model::CharProps*>, std::shared_ptr<const model::CharProps>> span_cache_;
  std::map<std::string, std::shared_ptr<const model::SectionProps>> sections_;
  model::Numbering numbering_;
  std::shared_ptr<const model::CharProps> empty_char_;
};

// `over` laid on `base`: each property `over` states replaces `base`'s.
model::CharProps MergeChar(const model::CharProps& base, const model::CharProps& over);

}  // namespace engine::odf
