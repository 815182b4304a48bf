// Cars near a point, without looking at every car: the cars' places sorted into square cells once,
// then a query reads only the cells around the point.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/engine/math.h"

namespace zv {

class CarGrid {
 public:
  static constexpr float kCell = 32.0f;  // m, the side of a cell

  // Files the places (x,z) under their index in `places`. Filing the same number of places again
  // (the same cars, a step later) starts from the last order, so cars that stayed in their cells
  // cost no sorting.
  void Build(const std::vector<Vec2>& places);
  // Appends to `out` (cleared first), in increasing order, the index of every place within `radius`
  // of `at` as Build saw it, and possibly of a few more beyond it: callers measure the distance
  // themselves. Never leaves one out, whatever the rounding (a margin of a metre and more), and places
  // or points that are not numbers always count as near.
  void Query(Vec2 at, float radius, std::vector<int>& out) const;
  // The same indices, in no particular order (the same order for the same places and query): for
  // callers whose use does not depend on it, without the cost of sorting.
  void QueryAnyOrder(Vec2 at, float radius, std::vector<int>& out) const;
  // Appends to `out` (cleared first), in no particular order (the same order for the same places and
  // query), the index of exactly the places p, as Build saw them, for which
  // !(dot(p - at, p - at) > radius * radius): the cars within `radius`, measured as the AI measures
  // them, and every place that is not a number (no comparison holds for it).
  void QueryWithin(Vec2 at, float radius, std::vector<int>& out) const;
  // Calls visit(index, place) for each of the places QueryWithin appends, in the same order, with the
  // place as Build saw it: for a caller that goes on to look at each of them, without a list between.
  template <class Visit>
  void ForEachWithin(Vec2 at, float radius, Visit&& visit) const;
  std::size_t size() const { return count_; }

 private:
  struct Entry {
    std::int64_t key;  // the cell: row (z) first, then column (x)
    int index;
    Vec2 place;
  };
  // Calls visit(entry) for the entries of the cells around `at` that `radius` may reach (false: the
  // query reads every place, and visits nothing).
  template <class Visit>
  bool VisitCells(Vec2 at, float radius, Visit&& visit) const;
  struct Row {
    std::int64_t z;      // the row's cells
    std::uint32_t begin; // its first entry
  };
  static std::int64_t Cell(float v) {
    constexpr double kLimit = static_cast<double>(std::int64_t{1} << 30);  // cells beyond this are the edge one
    const double c = std::floor(static_cast<double>(v) / static_cast<double>(kCell));
    return static_cast<std::int64_t>(std::clamp(c, -kLimit, kLimit));
  }
  static std::int64_t Key(std::int64_t cx, std::int64_t cz) {
    return cz * (std::int64_t{1} << 32) + (cx + (std::int64_t{1} << 31));
  }
  std::vector<Entry> entries_;  // sorted by key, then index
  std::vector<Row> rows_;       // the rows that hold entries, in order (each runs to the next's begin)
  std::vector<int> unplaced_;   // places that are not numbers, in index order
  std::vector<int> order_;      // scratch: the last filing's order
  std::vector<Vec2> unplacedPlaces_;  // their places, in the same order
  std::size_t count_ = 0;
};

template <class Visit>
bool CarGrid::VisitCells(Vec2 at, float radius, Visit&& visit) const {
  if (!std::isfinite(at.x) || !std::isfinite(at.y) || !std::isfinite(radius)) return false;
  // A metre, and more far from the origin, for the rounding of the callers' own measure.
  const float reach = std::abs(radius) + 1.0f + 1e-4f * (std::abs(at.x) + std::abs(at.y));
  const std::int64_t x0 = Cell(at.x - reach), x1 = Cell(at.x + reach);
  const std::int64_t z0 = Cell(at.y - reach), z1 = Cell(at.y + reach);
  // A window of more rows than there are cars is read faster as a whole.
  if (z1 - z0 + 1 > static_cast<std::int64_t>(entries_.size())) return false;
  auto keyLess = [](const Entry& e, std::int64_t k) { return e.key < k; };
  // The rows z0..z1 that hold cars, each searched for its cells x0..x1.
  auto row = std::lower_bound(rows_.begin(), rows_.end(), z0, [](const Row& r, std::int64_t z) { return r.z < z; });
  for (; row != rows_.end() && row->z <= z1; ++row) {
    const auto begin = entries_.begin() + row->begin;
    const auto end = row + 1 != rows_.end() ? entries_.begin() + (row + 1)->begin : entries_.end();
    const std::int64_t hi = Key(x1, row->z);
    for (auto it = std::lower_bound(begin, end, Key(x0, row->z), keyLess); it != end && it->key <= hi; ++it) visit(*it);
  }
  return true;
}

template <class Visit>
void CarGrid::ForEachWithin(Vec2 at, float radius, Visit&& visit) const {
  const float r2 = radius * radius;
  auto measure = [&](const Entry& e) {
    const Vec2 rel(e.place.x - at.x, e.place.y - at.y);
    if (!(glm::dot(rel, rel) > r2)) visit(e.index, e.place);
  };
  if (!VisitCells(at, radius, measure))
    for (const Entry& e : entries_) measure(e);  // every place Build filed, measured all the same
  for (std::size_t k = 0; k < unplaced_.size(); ++k) visit(unplaced_[k], unplacedPlaces_[k]);
}

}  // namespace zv
