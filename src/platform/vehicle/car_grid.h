// Cars near a point, without looking at every car: the cars' places sorted into square cells once,
// then a query reads only the cells around the point.
#pragma once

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
  // The same entries as runs: visit(first, end) for each row's entries in the window, in order.
  template <class VisitRun>
  bool VisitRuns(Vec2 at, float radius, VisitRun&& visit) const;
  struct Row {
    std::int64_t z;      // the row's cells
    std::uint32_t begin; // its first entry
  };
  static std::int64_t Cell(float v);
  static std::int64_t Key(std::int64_t cx, std::int64_t cz);
  std::vector<Entry> entries_;  // sorted by key, then index
  std::vector<Row> rows_;       // the rows that hold entries, in order (each runs to the next's begin)
  std::vector<int> unplaced_;   // places that are not numbers, in index order
  std::vector<int> order_;      // scratch: the last filing's order
  mutable std::vector<int> within_;  // scratch of QueryWithin
  std::size_t count_ = 0;
};

}  // namespace zv
