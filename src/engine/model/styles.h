#pragma once
// The definitions a document carries besides its text: styles, numbering, theme fonts, settings.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/model/props.h"

namespace engine::model {

enum class StyleType { Paragraph, Character, Table, Numbering };

struct Style {
  std::string id;
  StyleType type = StyleType::Paragraph;
  std::string name;
  std::optional<std::string> based_on, next, link;
  bool is_default = false;
  CharProps rpr;
  ParaProps ppr;
  std::optional<TableProps> tblpr;
  // The w:style as read, for parts the fields do not hold (table style conditions ...); only the
  // writer uses it.
  std::string raw_xml;
  friend bool operator==(const Style&, const Style&) = default;
};

struct StyleSheet {
  CharProps default_rpr;  // w:docDefaults/w:rPrDefault
  ParaProps default_ppr;  // w:docDefaults/w:pPrDefault
  std::map<std::string, Style> styles;  // by id
  std::string latent_styles_xml;  // w:latentStyles as read; only the writer uses it
  const Style* Find(const std::string& id) const {
    auto it = styles.find(id);
    return it == styles.end() ? nullptr : &it->second;
  }
  const Style* DefaultOf(StyleType type) const {
    for (const auto& [id, s] : styles)
      if (s.type == type && s.is_default) return &s;
    return nullptr;
  }
  // The styles whose basedOn closes a cycle of inheritance: walking up from each style in id
  // order, the one whose parent is already on the walk. Cutting their basedOn leaves every
  // chain finite and changes no chain that had an end.
  std::vector<std::string> InheritanceCycleClosers() const {
    std::vector<std::string> closers;
    std::map<std::string, int> state;  // 1: on the current walk, 2: its chain is known to end
    for (const auto& [start, unused] : styles) {
      std::vector<const Style*> walk;
      for (const Style* s = &styles.at(start); s && state[s->id] == 0;) {
        state[s->id] = 1;
        walk.push_back(s);
        const Style* parent = s->based_on ? Find(*s->based_on) : nullptr;
        if (parent && state[parent->id] == 1) {
          closers.push_back(s->id);
          break;
        }
        s = parent;
      }
      for (const Style* s : walk) state[s->id] = 2;
    }
    return closers;
  }
  friend bool operator==(const StyleSheet&, const StyleSheet&) = default;
};

struct NumberingLevel {
  int ilvl = 0;
  int start = 1;
  std::string num_fmt = "decimal";  // "decimal", "bullet", "lowerLetter", ...
  std::string lvl_text;             // "%1.", a bullet character, ...
  std::string suffix = "tab";       // "tab", "space", "nothing"
  std::optional<Justification> jc;
  ParaProps ppr;  // indents and tabs of the level
  CharProps rpr;  // formatting of the label
  std::optional<std::string> p_style;
  bool is_legal = false;
  friend bool operator==(const NumberingLevel&, const NumberingLevel&) = default;
};

struct AbstractNum {
  int id = 0;
  std::vector<NumberingLevel> levels;
  std::string raw_xml;  // the w:abstractNum as read; only the writer uses it
  friend bool operator==(const AbstractNum&, const AbstractNum&) = default;
};

struct Num {
  int id = 0;
  int abstract_id = 0;
  std::map<int, int> start_overrides;                 // ilvl -> start
  std::map<int, NumberingLevel> level_overrides;      // ilvl -> level
  std::string raw_xml;  // the w:num as read; only the writer uses it
  friend bool operator==(const Num&, const Num&) = default;
};

struct Numbering {
  std::map<int, AbstractNum> abstracts;
  std::map<int, Num> nums;
  std::string raw_xml;  // the numbering part as read; only the writer uses it
  friend bool operator==(const Numbering&, const Numbering&) = default;
};

struct Theme {
  std::string major_latin, minor_latin, major_east_asia, minor_east_asia, major_cs, minor_cs;
  std::string raw_xml;  // the theme part as read; only the writer uses it
  friend bool operator==(const Theme&, const Theme&) = default;
};

struct Settings {
  Twips default_tab_stop = 720;
  bool track_revisions = false;
  bool even_and_odd_headers = false;
  std::map<std::string, std::string> compat;  // compatibility options: name -> value ("1" for flags)
  bool mirror_margins = false;                // w:mirrorMargins
  std::string raw_xml;  // the settings part as read; only the writer uses it
  friend bool operator==(const Settings&, const Settings&) = default;
};

}  // namespace engine::model
