#pragma once
// The names WordprocessingML gives the values of the model's enumerations, one table each,
// read by the reader and spelled by the writer. A value's first entry is how it is written;
// later entries are further names the reader accepts for it (w:jc "start", "justify", ...).

#include <cstddef>
#include <optional>
#include <string_view>

#include "engine/model/props.h"

namespace engine::ooxml {

template <typename E>
struct Spelling {
  E value;
  std::string_view name;
};

inline constexpr Spelling<model::Justification> kJustificationNames[] = {
    {model::Justification::Left, "left"},          {model::Justification::Center, "center"},
    {model::Justification::Right, "right"},        {model::Justification::Both, "both"},
    {model::Justification::Distribute, "distribute"}, {model::Justification::Left, "start"},
    {model::Justification::Right, "end"},          {model::Justification::Both, "justify"},
    {model::Justification::Both, "lowKashida"},    {model::Justification::Both, "mediumKashida"},
    {model::Justification::Both, "highKashida"},   {model::Justification::Distribute, "thaiDistribute"}};

inline constexpr Spelling<model::Underline> kUnderlineNames[] = {
    {model::Underline::Single, "single"},         {model::Underline::None, "none"},
    {model::Underline::Words, "words"},           {model::Underline::Double, "double"},
    {model::Underline::Thick, "thick"},           {model::Underline::Dotted, "dotted"},
    {model::Underline::DottedHeavy, "dottedHeavy"}, {model::Underline::Dash, "dash"},
    {model::Underline::DashedHeavy, "dashedHeavy"}, {model::Underline::DashLong, "dashLong"},
    {model::Underline::DashLongHeavy, "dashLongHeavy"}, {model::Underline::DotDash, "dotDash"},
    {model::Underline::DashDotHeavy, "dashDotHeavy"}, {model::Underline::DotDotDash, "dotDotDash"},
    {model::Underline::DashDotDotHeavy, "dashDotDotHeavy"}, {model::Underline::Wave, "wave"},
    {model::Underline::WavyHeavy, "wavyHeavy"},   {model::Underline::WavyDouble, "wavyDouble"}};

inline constexpr Spelling<model::TabAlign> kTabAlignNames[] = {
    {model::TabAlign::Left, "left"},       {model::TabAlign::Center, "center"}, {model::TabAlign::Right, "right"},
    {model::TabAlign::Decimal, "decimal"}, {model::TabAlign::Bar, "bar"},       {model::TabAlign::Clear, "clear"},
    {model::TabAlign::Right, "end"}};

inline constexpr Spelling<model::TabLeader> kTabLeaderNames[] = {
    {model::TabLeader::None, "none"},        {model::TabLeader::Dot, "dot"},     {model::TabLeader::Hyphen, "hyphen"},
    {model::TabLeader::Underscore, "underscore"}, {model::TabLeader::Heavy, "heavy"},
    {model::TabLeader::MiddleDot, "middleDot"}};

inline constexpr Spelling<model::LineRule> kLineRuleNames[] = {
    {model::LineRule::Auto, "auto"}, {model::LineRule::Exact, "exact"}, {model::LineRule::AtLeast, "atLeast"}};

inline constexpr Spelling<model::SectionBreak> kSectionBreakNames[] = {
    {model::SectionBreak::NextPage, "nextPage"}, {model::SectionBreak::Continuous, "continuous"},
    {model::SectionBreak::EvenPage, "evenPage"}, {model::SectionBreak::OddPage, "oddPage"},
    {model::SectionBreak::NextColumn, "nextColumn"}};

// The value `name` spells in `table`; nullopt for a name it does not hold.
template <typename E, std::size_t N>
std::optional<E> FromName(const Spelling<E> (&table)[N], std::string_view name) {
  for (const auto& s : table)
    if (s.name == name) return s.value;
  return std::nullopt;
}

// How `value` is written: its first entry in `table` (the table's first name when it has none).
template <typename E, std::size_t N>
std::string_view NameOf(const Spelling<E> (&table)[N], E value) {
  for (const auto& s : table)
    if (s.value == value) return s.name;
  return table[0].name;
}

}  // namespace engine::ooxml
