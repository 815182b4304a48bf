#include "platform/vehicle/car_grid.h"

#include <algorithm>
#include <cmath>

namespace zv {

void CarGrid::Build(const std::vector<Vec2>& places) {
  const auto less = [](const Entry& a, const Entry& b) { return a.key != b.key ? a.key < b.key : a.index < b.index; };
  // The last filing's order, when it filed as many places; otherwise index order.
  order_.clear();
  if (places.size() == count_ && entries_.size() + unplaced_.size() == count_) {
    for (const Entry& e : entries_) order_.push_back(e.index);
    order_.insert(order_.end(), unplaced_.begin(), unplaced_.end());
  } else {
    for (std::size_t i = 0; i < places.size(); ++i) order_.push_back(static_cast<int>(i));
  }
  entries_.clear();
  unplaced_.clear();
  count_ = places.size();
  entries_.reserve(places.size());
  for (const int i : order_) {
    const Vec2 p = places[static_cast<std::size_t>(i)];
    if (std::isnan(p.x) || std::isnan(p.y))
      unplaced_.push_back(i);
    else
      entries_.push_back({Key(Cell(p.x), Cell(p.y)), i, p});
  }
  std::sort(unplaced_.begin(), unplaced_.end());
  unplacedPlaces_.clear();
  for (const int i : unplaced_) unplacedPlaces_.push_back(places[static_cast<std::size_t>(i)]);
  // Nearly in order after a step: an insertion sort, unless it has more to move than a full sort.
  std::size_t moves = 0;
  const std::size_t budget = 8 * entries_.size() + 64;
  bool sorted = true;
  for (std::size_t i = 1; i < entries_.size() && sorted; ++i) {
    const Entry e = entries_[i];
    std::size_t j = i;
    for (; j > 0 && less(e, entries_[j - 1]); --j) {
      entries_[j] = entries_[j - 1];
      if (++moves > budget) {
        sorted = false;
        break;
      }
    }
    entries_[j] = e;
  }
  if (!sorted) std::sort(entries_.begin(), entries_.end(), less);
  rows_.clear();
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const std::int64_t z = entries_[i].key >> 32;
    if (rows_.empty() || rows_.back().z != z) rows_.push_back({z, static_cast<std::uint32_t>(i)});
  }
}

void CarGrid::Query(Vec2 at, float radius, std::vector<int>& out) const {
  QueryAnyOrder(at, radius, out);
  std::sort(out.begin(), out.end());
}

void CarGrid::QueryAnyOrder(Vec2 at, float radius, std::vector<int>& out) const {
  out.clear();
  if (!VisitCells(at, radius, [&](const Entry& e) { out.push_back(e.index); })) {
    for (std::size_t i = 0; i < count_; ++i) out.push_back(static_cast<int>(i));
    return;
  }
  out.insert(out.end(), unplaced_.begin(), unplaced_.end());
}

void CarGrid::QueryWithin(Vec2 at, float radius, std::vector<int>& out) const {
  out.clear();
  ForEachWithin(at, radius, [&](int index, Vec2) { out.push_back(index); });
}

}  // namespace zv
