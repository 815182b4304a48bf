#include "platform/vehicle/car_grid.h"

#include <algorithm>
#include <cmath>

namespace zv {

namespace {
constexpr std::int64_t kCellLimit = std::int64_t{1} << 30;  // cells beyond this are the edge one
}  // namespace

std::int64_t CarGrid::Cell(float v) {
  const double c = std::floor(static_cast<double>(v) / static_cast<double>(kCell));
  return static_cast<std::int64_t>(std::clamp(c, -static_cast<double>(kCellLimit), static_cast<double>(kCellLimit)));
}

std::int64_t CarGrid::Key(std::int64_t cx, std::int64_t cz) {
  return cz * (std::int64_t{1} << 32) + (cx + (std::int64_t{1} << 31));
}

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

template <class Visit>
bool CarGrid::VisitCells(Vec2 at, float radius, Visit&& visit) const {
  return VisitRuns(at, radius, [&](const Entry* e, const Entry* end) {
    for (; e != end; ++e) visit(*e);
  });
}

template <class VisitRun>
bool CarGrid::VisitRuns(Vec2 at, float radius, VisitRun&& visit) const {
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
    auto it = std::lower_bound(begin, end, Key(x0, row->z), keyLess);
    auto stop = it;
    while (stop != end && stop->key <= hi) ++stop;
    if (it != stop) visit(&*it, &*it + (stop - it));
  }
  return true;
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
  const float r2 = radius * radius;
  // Each run of entries is written down whole and each entry kept or not, without a branch: near the
  // edge of the radius, in or out is anyone's guess.
  // (Into a scratch list as long as all the entries, then copied out.)
  if (within_.size() < entries_.size()) within_.resize(entries_.size());
  int* const kept = within_.data();
  std::size_t n = 0;
  const bool cells = VisitRuns(at, radius, [&](const Entry* e, const Entry* end) {
    for (; e != end; ++e) {
      const Vec2 rel(e->place.x - at.x, e->place.y - at.y);
      kept[n] = e->index;
      n += static_cast<std::size_t>(!(glm::dot(rel, rel) > r2));
    }
  });
  out.assign(kept, kept + n);
  if (!cells) {
    // Every place; those Build filed are measured all the same (a point or radius that is not a
    // finite number keeps every one of them).
    for (const Entry& e : entries_) {
      const Vec2 rel(e.place.x - at.x, e.place.y - at.y);
      if (!(glm::dot(rel, rel) > r2)) out.push_back(e.index);
    }
  }
  out.insert(out.end(), unplaced_.begin(), unplaced_.end());
}

}  // namespace zv
