#include "engine/ooxml/write_ranges.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "engine/common/jobs.h"

namespace engine::ooxml {

namespace {

// Fewer marks are written faster by one writer than shared out.
constexpr std::size_t kLeastMarks = 4096;
// Ranges for each thread, so that they share out evenly.
constexpr std::size_t kRangesAThread = 4;

struct Range {
  std::size_t b = 0, e = 0;  // marks
  std::string xml;
  WriteState state;
  int numbered = 0;     // revision ids it gave out
  bool alone = false;   // StoryWriter::RangeStandsAlone, and nothing else numbered or placed
};

// Writes range `r` with revision ids from `first`.
void Write(const StoryWriter& prepared, std::string_view part, StoryKind kind, Range& r, int first) {
  r.state = WriteState{};
  r.state.ids = RevisionIds(first);
  r.xml.clear();
  PartRels rels;
  bool headers = false;
  StoryWriter writer(r.state, rels, std::string(part), kind, [&](const std::string&) {
    headers = true;
    return std::string();
  });
  writer.Share(prepared);
  XmlWriter w(r.xml);
  writer.WriteRange(w, r.b, r.e);
  r.numbered = r.state.ids.Peek() - first;
  r.alone = writer.RangeStandsAlone() && !headers && rels.Empty() && r.state.parts.parts().empty() &&
            r.state.drawing_ids == 0 && r.state.comments.empty() && r.state.prefixes.empty();
}

}  // namespace

bool WriteRangesSideBySide(const StoryWriter& prepared, WriteState& state, std::string_view part, StoryKind kind,
                           const std::function<void(std::string&)>& out) {
  const int jobs = engine::Jobs();
  const std::size_t marks = prepared.Marks();
  // Each range but the first is written twice (below): with fewer than three threads that
  // gains nothing.
  if (jobs < 3 || marks < kLeastMarks) return false;
  const std::size_t wanted = static_cast<std::size_t>(jobs) * kRangesAThread;
  std::vector<Range> ranges;
  for (std::size_t k = 1, b = 0; k <= wanted; ++k) {
    std::size_t e = k == wanted ? marks : marks * k / wanted;
    while (e < marks && !prepared.RangeMayStartAt(e)) ++e;
    if (e <= b) continue;
    ranges.push_back({.b = b, .e = e});
    b = e;
  }
  if (ranges.size() < 2) return false;
  // Each range written as if none before it numbered a revision: the first is right as it is,
  // and each tells how many ids it gives out, hence where the next one's start.
  const int first = state.ids.Peek();
  engine::ParallelFor(ranges.size(), [&](std::size_t k) {
    Write(prepared, part, kind, ranges[k], first);
    if (k > 0) std::string().swap(ranges[k].xml);
  });
  for (const Range& r : ranges)
    if (!r.alone) return false;
  std::vector<int> starts(ranges.size());
  int next = first;
  for (std::size_t k = 0; k < ranges.size(); ++k) {
    starts[k] = next;
    next += ranges[k].numbered;
  }
  out(ranges[0].xml);
  std::string().swap(ranges[0].xml);
  // The rest written again from their starts, as many at a time as there are threads, and
  // handed on as each group is done, so that the text does not stand whole in memory.
  const auto group = static_cast<std::size_t>(jobs);
  for (std::size_t g = 1; g < ranges.size(); g += group) {
    const std::size_t end = std::min(ranges.size(), g + group);
    engine::ParallelFor(end - g, [&](std::size_t i) {
      Range& r = ranges[g + i];
      [[maybe_unused]] const int numbered = r.numbered;
      Write(prepared, part, kind, r, starts[g + i]);
      assert(r.numbered == numbered && r.alone && "a range is written alike from any start");
    });
    for (std::size_t k = g; k < end; ++k) {
      out(ranges[k].xml);
      std::string().swap(ranges[k].xml);
    }
  }
  for (const Range& r : ranges) {
    state.styles.insert(r.state.styles.begin(), r.state.styles.end());
    state.nums.insert(r.state.nums.begin(), r.state.nums.end());
    state.raw.Merge(r.state.raw);
  }
  state.ids = RevisionIds(next);
  return true;
}

}  // namespace engine::ooxml
